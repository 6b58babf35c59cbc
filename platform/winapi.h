// The Windows and run-time library services the viewer calls: the process's
// current directory, the first-match file search, file streams opened for
// reading, and synchronous sound.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// The process's current directory in Windows form: a drive root with its
// closing backslash ("C:\"), any other folder without one ("C:\DATA").
std::string GetCurrentDir();

// Makes a Windows-form folder the process's current directory (the host's
// working directory follows) and the current folder of its drive. Raises
// EPlatformError when the folder cannot be entered.
void SetCurrentDir(const std::string &winPath);

// Attribute bits of the file search.
constexpr int faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8,
              faDirectory = 16, faArchive = 32, faAnyFile = 63;

struct TSearchRec {
  std::string Name;  // code page 932
  int Attr = 0;
  void *FindHandle = nullptr;
};

// Searches a pattern such as "c:\*.*" (only "*.*" and "*" are understood as
// the last part) for an entry whose attributes fall in the mask. Returns 0
// when one is found (its name in rec), otherwise a Windows error code:
// 2 no such file, 3 no such folder, 18 no more files, 21 drive not ready.
int FindFirst(const std::string &pattern, int attr, TSearchRec &rec);

// Ends a search; does nothing for one that found nothing.
void FindClose(TSearchRec &rec);

// Opens a Windows-form path (or a relative name) for reading in binary mode.
// Only a regular file opens, and nothing blocks on the way: a FIFO, a device
// or a folder gives null, as does a file that is missing or refused.
FILE *OpenForReading(const std::string &winPath);

namespace platform {
// Opens a file of the program's own data: the current directory first, then
// the data folder beside the binary (build tree) or share/peramiru (install).
// Null when it is nowhere.
FILE *OpenProgramData(const std::string &name);
}  // namespace platform

// Plays a WAV file to its end through the default sound device (flags 0:
// synchronous). A file that does not decode, or no device, returns at once.
int sndPlaySoundA(const char *winPath, unsigned flags);

namespace platform {
// When set, sndPlaySoundA calls this with the host path instead of playing
// (peramiru-cat and tests announce without sound).
extern std::function<void(const std::string &hostPath)> SoundOverride;
// Called before anything blocks the thread (a sound playing), so that the
// window paints what the handler has shown so far. Empty when headless.
extern std::function<void()> BeforeBlocking;
}  // namespace platform
