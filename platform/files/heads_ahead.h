// Reading the heads of a folder's files ahead of the views that ask for
// them, on worker threads, in the order they will be asked for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Reads the first `bytes` bytes of the files `winFolder` + names[i], on
// worker threads and in that order, ahead of the OpenForReading calls that
// will ask for them: those get streams that hold what was read (and read on
// from the file, opened again, past it). An OpenForReading that would wait
// for the workers reads the next files of the order itself. Each file is
// opened and read once, with the same calls as on asking, a few hundred
// files at most ahead of it; a path asked for out of turn ends the reading
// ahead. The workers are as many as the processors allow; where the files
// keep them waiting (a slow medium), more are taken on for the listing, up
// to platform::WaitingThreadsBeside. Few files are read on asking, and so is
// everything where no thread may run beside (PERAMIRU_THREADS=0), the
// system refuses threads, or the descriptor limit leaves the views too
// little room.
void ReadHeadsAhead(const std::string &winFolder, std::vector<std::string> names, size_t bytes);

// How many heads OpenForReading has given out from a reading ahead so far
// (a file whose open failed there given out as refused), and how many
// readings ahead have been dropped before their last file was asked for: by
// a path asked for out of turn, ReleaseOpenFolder (and so SetCurrentDir) or
// a new ReadHeadsAhead. A caller that asks for every file of the order, each
// exactly in turn, has every head of the folder's own files served and drops
// none.
unsigned HeadsServedAhead();
unsigned ReadingsAheadDropped();

}  // namespace platform
