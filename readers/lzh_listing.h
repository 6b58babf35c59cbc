// The LZH member listing.
#pragma once

// Lists the names of the lh5 members of the archive FilePath names.
void ListLzhMembers();

// The place of the first "lh5-" that lies wholly in bytes[from, end), or
// -1: the listing's search, declared for the benchmark that sets it beside
// glibc's.
int FindMethodBetween(const unsigned char *bytes, int from, int end);
