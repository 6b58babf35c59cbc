// Builders of the files the suites make byte by byte.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

constexpr off_t kFourGiB = off_t{1} << 32;

// Makes a sparse file of the given size at path with bytes written at the
// offsets of parts; returns the path.
inline std::string WriteSparse(const std::string &path, off_t size,
                               const std::vector<std::pair<off_t, std::string>> &parts) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, size), 0);
  for (const auto &[at, bytes] : parts)
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return path;
}

// A member header of level 0 for the LZH listing: "-lh5-" with the "l" at
// 3, the name length at 21 and the name from 22, then the packed bytes.
inline std::string LzhMember(const std::string &name, const std::string &packed = "\x12\x34\x56") {
  std::string header;
  header += static_cast<char>(22 + name.size());  // header size after its first two bytes
  header += '\0';                                 // checksum, not looked at
  header += "-lh5-";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) header += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(static_cast<uint32_t>(packed.size()));
  put32(1000);
  put32(0x5a2b3c4d);  // time
  header += '\x20';   // attribute
  header += '\0';     // level 0
  header += static_cast<char>(name.size());
  header += name;
  header.append(2, '\0');  // CRC, not looked at
  return header + packed;
}

// A Unix socket bound at a host path; its descriptor, which the caller
// closes, or -1 when the path does not fit or the socket cannot be bound.
inline int BindSocket(const std::string &hostPath) {
  sockaddr_un address{};
  if (hostPath.size() >= sizeof address.sun_path) return -1;
  address.sun_family = AF_UNIX;
  hostPath.copy(address.sun_path, hostPath.size());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A RIFF WAVE header for 16-bit mono PCM at 8 kHz whose lengths claim
// dataBytes of samples after it.
inline std::string PcmWavHeader(uint32_t dataBytes) {
  std::string h = "RIFF";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](uint16_t v) { h += static_cast<char>(v & 0xFF), h += static_cast<char>(v >> 8); };
  put32(dataBytes + 36);
  h += "WAVEfmt ";
  put32(16), put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
  h += "data";
  put32(dataBytes);
  return h;
}

}  // namespace testing_support
