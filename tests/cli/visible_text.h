// What the command-line suites ask of a program's messages: text fit for a
// terminal.
#pragma once

#include <string>

#include "platform/text/encoding.h"

namespace cli_tests {

// Whether a text is fit for a terminal: valid UTF-8 without a control
// character but LF (no other C0, no DEL, no C1 control).
inline bool Visible(const std::string &text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data()), *end = p + text.size();
  while (p < end) {
    if (*p == '\n' || (*p >= 0x20 && *p < 0x7F)) {
      p++;
      continue;
    }
    size_t length = platform::Utf8SequenceLength(p, end);
    if (length < 2 || (p[0] == 0xC2 && p[1] < 0xA0)) return false;
    p += length;
  }
  return true;
}

}  // namespace cli_tests
