// The LZH member listing.
#pragma once

// Lists the names of the lh5 members of the archive FilePath names.
void ListLzhMembers();
