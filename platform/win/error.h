// The stand-in layer's exception class: what a component raises when the
// platform refuses something (a picture it cannot decode, a folder it cannot
// enter). The message is code page 932 text, shown as it stands.
#pragma once

#include <stdexcept>
#include <string>

class EPlatformError : public std::runtime_error {
 public:
  explicit EPlatformError(const std::string &message) : std::runtime_error(message) {}
};
