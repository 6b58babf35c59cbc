// The run-time library's first-match file search and its close.
#pragma once

#include <string>

// Attribute bits of the file search.
constexpr int faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8, faDirectory = 16, faArchive = 32,
              faAnyFile = 63;

struct TSearchRec {
  std::string Name;  // code page 932, as the folder shows it
  int Attr = 0;
  void *FindHandle = nullptr;
};

// Searches a pattern such as "c:\*.*" (a folder of any form of the path
// table in win_paths.h, then a name in which "*" stands for any run of
// characters and "?" for one, single-byte letters of either case alike) for
// an entry whose attributes fall in the mask. Returns 0 when one is found
// (its name in rec), otherwise a Windows error code: 2 no such file, 3 no
// such folder, 5 access denied, 18 no more files, 21 drive not ready (its
// root folder is missing or cannot be read).
int FindFirst(const std::string &pattern, int attr, TSearchRec &rec);

// Ends a search; does nothing for one that found nothing.
void FindClose(TSearchRec &rec);
