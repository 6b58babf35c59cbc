/*
 * Keeps a text as lines split at CRLF, raising Revision at each change.
 */
#include "platform/memo.h"

void TMemo::Clear() {
  Lines.clear();
  ClearCount++;
  Revision++;
}

void TMemo::Add(const std::string &text) {
  size_t start = 0;
  for (;;) {
    size_t brk = text.find("\r\n", start);
    if (brk == std::string::npos) break;
    Lines.push_back(text.substr(start, brk - start));
    start = brk + 2;
  }
  // The rest counts as a line even when empty: "a\r\n" adds "a" and "".
  Lines.push_back(text.substr(start));
  Revision++;
}

std::string TMemo::Text() const {
  std::string text;
  for (const std::string &line : Lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}
