// Cuts of code page 932 texts by bytes. A cut that runs past the end of a
// text stops at the end; one that starts past the end is empty.
#pragma once

#include <string>

// count bytes from position from (counted from 0).
inline std::string Mid(const std::string &text, size_t from, size_t count = std::string::npos) {
  return from >= text.size() ? std::string() : text.substr(from, count);
}

// The last three bytes (the whole text when it is shorter).
inline std::string LastThree(const std::string &text) { return text.size() <= 3 ? text : text.substr(text.size() - 3); }
