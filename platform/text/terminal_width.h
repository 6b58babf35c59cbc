// Lines for a terminal cut to a number of columns, each character taking
// the columns glibc's tables for a UTF-8 locale give it: East Asian wide
// and full-width characters two, combining marks none, the rest one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The columns a terminal gives the character c: 2, 1 or 0 (a combining
// mark, a zero-width space); 1 for a character the tables do not know.
// Without a UTF-8 locale on the system, 2 for every character from U+0080
// up: a line cut by that may end early, but never runs over.
int CharacterColumns(char32_t c);

// Appends `text`, UTF-8 as AppendForTerminal writes it, to `out`, each of
// its lines (ended by LF) cut at `columns` columns: the first character
// that would reach past them is left out, with the rest of its line. A
// TAB becomes the spaces up to the next multiple of 8 columns, as terminals
// and file managers set their tab stops; a CR starts the columns of its
// line again, as it does on a terminal. A byte that is not UTF-8 counts as
// one column.
void AppendCutToColumns(std::string_view text, size_t columns, std::string &out);

}  // namespace platform
