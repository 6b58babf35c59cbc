// Files opened for reading: the run-time library's streams as the viewer
// uses them (open, reads of a fixed size into the start of a buffer,
// close), and descriptors for the loaders that take one.
//
// Only a regular file opens, and nothing blocks on the way: a FIFO, a
// device or a folder is refused, as is a file that is missing or refused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A file open for reading.
struct TReadStream;

// Opens a Windows-form path (any form of the path table in win_paths.h)
// for reading in binary mode; null when it does not open. The views' reads
// go to the file as they are asked for, with no buffer between.
TReadStream *OpenForReading(const std::string &winPath);

// Reads up to `count` bytes to `buffer`; returns how many it got, fewer
// only at the end of the file or where a read failed.
size_t ReadStream(TReadStream *stream, void *buffer, size_t count);

// Whether a read of the stream failed (an error of the medium, such as EIO,
// not the end of the file): what the stream gave is not the file's. A file
// that is only shorter than what was asked for is no failure.
bool StreamFailed(const TReadStream *stream);

// Closes a stream that OpenForReading or OpenProgramData opened.
void CloseStream(TReadStream *stream);

namespace platform {

// A descriptor open for reading on the regular file a Windows-form path
// names, or -1.
int OpenRegularFile(const std::string &winPath);

// The same for a host path.
int OpenRegularHostFile(const std::string &hostPath);

// Lets go of the folder the last file was opened in, which is otherwise
// kept open for the next file of the same folder: a folder the viewer has
// left must not keep its medium busy.
void ReleaseOpenFolder();

// Reads the first `bytes` bytes of the files `winFolder` + names[i], on
// worker threads and in that order, ahead of the OpenForReading calls that
// will ask for them: those get streams that hold what was read (and read on
// from the file, opened again, past it). An OpenForReading that would wait
// for the workers reads the next files of the order itself. Each file is
// opened and read once, with the same calls as on asking, a few hundred
// files at most ahead of it; a path asked for out of turn ends the reading
// ahead. Few files, or a single processor, are read on asking.
void ReadHeadsAhead(const std::string &winFolder, std::vector<std::string> names, size_t bytes);

// How many opens of a Windows-form path (OpenForReading, OpenRegularFile)
// have been refused so far: a program can tell whether a view read its file.
// Where the system refuses a descriptor, the layer first lets go of those it
// keeps (ReleaseOpenFolder) and tries again; refused again, it says so once
// on stderr, and DescriptorsRefused() is true from then on.
unsigned RefusedOpens();
bool DescriptorsRefused();

// How many streams have had a read fail so far (StreamFailed), and the
// system's error code of the last.
unsigned FailedReads();
int LastReadError();

// What keeps a host path from being viewed as a file: empty for a regular
// file (or a link to one), else a short reason in English ("is a folder,
// not a file", "is a dangling link", the system's own error text).
std::string WhyNotARegularFile(const std::string &hostPath);

// Opens a file of the program's own data, read through a buffer: the
// folder the program started in first, then the data folder beside the
// program (the build tree's, or share/peramiru installed). Null when it is
// nowhere.
TReadStream *OpenProgramData(const std::string &name);

// The folder the program started in, as a host path, for OpenProgramData;
// empty: the current directory. A program that moves to another folder
// before it makes its window sets it first.
extern std::string StartFolder;

}  // namespace platform
