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

// Closes a stream that OpenForReading or OpenProgramData (program_data.h)
// opened.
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

// How many opens of a Windows-form path (OpenForReading, OpenRegularFile)
// have been refused so far: a program can tell whether a view read its file.
// Where the system refuses a descriptor, the layer first lets go of those it
// keeps (ReleaseOpenFolder) and tries again; refused again, it says so once
// on stderr, and DescriptorsRefused() is true from then on.
unsigned RefusedOpens();
bool DescriptorsRefused();

// The system's error code of the last open refused (EISDIR for a file that
// is not a regular one).
int LastOpenError();

// How many streams have had a read fail so far (StreamFailed), and the
// system's error code of the last.
unsigned FailedReads();
int LastReadError();

// What keeps a host path from being viewed as a file: empty for a regular
// file (or a link to one), else a short reason in English ("is a folder,
// not a file", "is a dangling link", the system's own error text).
std::string WhyNotARegularFile(const std::string &hostPath);

}  // namespace platform
