// What the file engine's suites check streams and descriptors with.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/file_streams.h"

namespace files_tests {

// Everything a stream gives from where it stands.
inline std::string ReadAll(TReadStream *file) {
  std::string bytes;
  char buffer[256];
  size_t got;
  while ((got = ReadStream(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  return bytes;
}

// Everything the file a Windows-form path opens holds, or "(refused)".
inline std::string ContentOf(const std::string &winPath) {
  TReadStream *file = OpenForReading(winPath);
  if (!file) return "(refused)";
  std::string bytes = ReadAll(file);
  CloseStream(file);
  return bytes;
}

// Descriptors on `folder` in the tables of all the process's threads: the
// workers that read ahead have tables of their own.
inline int DescriptorsInAnyThreadOn(const std::filesystem::path &folder) {
  namespace fs = std::filesystem;
  int count = 0;
  for (const auto &task : fs::directory_iterator("/proc/self/task")) {
    std::error_code error;
    for (const auto &fd : fs::directory_iterator(task.path() / "fd", error)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) == folder) count++;
    }
  }
  return count;
}

// The threads of this process now.
inline int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

}  // namespace files_tests
