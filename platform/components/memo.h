// The text pane: a multi-line text box holding code page 932 lines.
#pragma once

#include <functional>
#include <string_view>

#include "platform/components/component.h"

class TMemo : public TControl {
 public:
  using TControl::TControl;

  // Removes every line.
  void Clear();
  // Appends a text as a new line; CR LF pairs inside it break it into lines,
  // and an empty text adds an empty line. A lone CR or LF stays in its line.
  void Add(const std::string &text);
  // The pane's bytes: every line followed by CR LF.
  std::string Text() const;

  std::vector<std::string> Lines;
  // When set, each line added goes to it instead of into Lines: a program
  // that prints the pane as it fills keeps no copy of it.
  std::function<void(std::string_view line)> LineSink;
  bool WordWrap = true;
  bool ScrollBars = true;  // both
  // Bumped by Clear, so a view knows to replace its text instead of
  // appending the lines it has not shown yet.
  unsigned ClearCount = 0;
};
