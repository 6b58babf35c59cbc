// The drives: letters over host folders.
//
// PERAMIRU_DRIVES='C=/;D=/media/usb' names the drives; a setting that cannot
// be read is told on stderr, by the part that could not, and the default map
// is taken instead. By default C is "/" and each medium mounted below
// /media, /run/media or /mnt takes the lowest free letter from D on. The
// mount table is read again on every refresh (the drive chooser refreshes
// whenever it is opened): media mounted since get letters, media gone lose
// theirs, and a medium still mounted keeps its letter. A medium is told
// apart by its mount, so a stick swapped for another at the same place is a
// new drive.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct DriveInfo {
  char Letter = 0;       // uppercase, 'A' to 'Z'
  std::string HostRoot;  // absolute host folder, no closing "/" except for "/"
  unsigned Serial = 0;   // new for every drive the map takes on
};

// The drives, by letter. Read on first use.
const std::vector<DriveInfo> &DriveList();

// Reads the mount table again (the default map only; a map named by
// PERAMIRU_DRIVES stays as it is).
void RefreshDrives();

// Forgets every drive and reads PERAMIRU_DRIVES (or the default) afresh.
void ReloadDrives();

// The drive of a letter in either case, or null.
const DriveInfo *FindDrive(char letter);

// How many times the map has been read afresh (ReloadDrives, and the first
// use): what was worked out from an earlier map no longer holds.
unsigned DriveMapLoads();

// The mount table the default map is read from; tests point it at a file
// of their own in the same format.
extern std::string MountTablePath;

}  // namespace platform
