// What the suites of the Windows-like services share: the drives as the
// layer lists them, and the bytes a Windows-form path opens.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/files/file_streams.h"
#include "platform/win/drive_map.h"

namespace win_tests {

inline std::vector<std::pair<char, std::string>> Drives() {
  std::vector<std::pair<char, std::string>> got;
  for (const auto &drive : platform::DriveList()) got.push_back({drive.Letter, drive.HostRoot});
  return got;
}

// The bytes of the file a Windows-form path opens, or "(none)".
inline std::string Opened(const std::string &winPath) {
  TReadStream *stream = OpenForReading(winPath);
  if (!stream) return "(none)";
  char buffer[256];
  size_t got = ReadStream(stream, buffer, sizeof buffer);
  CloseStream(stream);
  return std::string(buffer, got);
}

}  // namespace win_tests
