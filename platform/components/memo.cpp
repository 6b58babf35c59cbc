/*
 * Splits added text at CR LF into lines, kept in Lines or handed to LineSink; Text() joins only
 * those kept.
 */
#include "platform/components/memo.h"

void TMemo::Clear() {
  Lines.clear();
  ClearCount++;
  Revision++;
}

void TMemo::Add(const std::string &text) {
  auto take = [this](std::string_view line) {
    if (LineSink)
      LineSink(line);
    else
      Lines.emplace_back(line);
  };
  std::string_view rest = text;
  for (size_t brk; (brk = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(brk + 2))
    take(rest.substr(0, brk));
  // The remainder counts too: "a\r\n" adds "a", then an empty line.
  take(rest);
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
