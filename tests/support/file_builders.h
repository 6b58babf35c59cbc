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

#include "tests/support/test_support.h"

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

// --- pictures ---

// Little-endian fields.
inline void PutLe(std::string &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Bytes of one row of `width` pixels of `bits` bits, padded to 4 bytes.
inline size_t RowBytes(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// A bitmap file and where its parts begin.
struct BitmapFile {
  std::string bytes;
  size_t tableStart, bitsStart;  // the colour masks or table, the bits
};

// How a bitmap file is written: its header (12 the old core header, 40,
// 108 or 124 bytes), its compression (0 none, 1 and 2 run-length encoded
// of 8 and 4 bits, 3 bit fields), and rows from the top (a negative height).
struct BitmapKind {
  int bits;
  uint32_t compression = 0;
  uint32_t headerBytes = 40;
  bool topDown = false;
};

// A bitmap of width x height pixels (a width of 255 at most where run-length
// encoded), with a full colour table at 8 bits and fewer, its pixels a
// pattern of every value.
inline BitmapFile Bitmap(int width, int height, const BitmapKind &kind) {
  const bool core = kind.headerBytes == 12;
  std::string header, table, bits;
  PutLe(header, kind.headerBytes, 4);
  if (core) {
    PutLe(header, width, 2), PutLe(header, height, 2), PutLe(header, 1, 2), PutLe(header, kind.bits, 2);
  } else {
    PutLe(header, width, 4), PutLe(header, kind.topDown ? -height : height, 4);
    PutLe(header, 1, 2), PutLe(header, kind.bits, 2), PutLe(header, kind.compression, 4);
  }
  if (kind.compression == 1 || kind.compression == 2) {
    // Each row one run of `width` pixels, then the end of the row; the last
    // row ends the bitmap.
    for (int y = 0; y < height; y++) {
      bits += static_cast<char>(width);
      bits += static_cast<char>(kind.compression == 1 ? y : 0x12);
      bits += std::string("\0", 1) + (y + 1 < height ? '\0' : '\1');
    }
  } else {
    for (size_t i = 0; i < RowBytes(width, kind.bits) * height; i++) bits += static_cast<char>(i * 37);
  }
  if (!core) {
    PutLe(header, kind.compression == 1 || kind.compression == 2 ? bits.size() : 0, 4);
    PutLe(header, 2835, 4), PutLe(header, 2835, 4), PutLe(header, 0, 4), PutLe(header, 0, 4);
    // The masks of red, green, blue and alpha, and in the newer headers the
    // colour space, "sRGB", with no end points or gamma.
    if (kind.headerBytes >= 108) {
      PutLe(header, 0x00FF0000, 4), PutLe(header, 0x0000FF00, 4), PutLe(header, 0x000000FF, 4);
      PutLe(header, 0xFF000000, 4), header += "BGRs";
      header.resize(kind.headerBytes, '\0');
    }
  }
  if (kind.bits <= 8)
    for (int i = 0; i < 1 << kind.bits; i++) {
      table += static_cast<char>(i), table += static_cast<char>(255 - i), table += static_cast<char>(i * 7);
      if (!core) table += '\0';
    }
  if (kind.compression == 3 && kind.headerBytes == 40) {
    if (kind.bits == 16)
      PutLe(table, 0xF800, 4), PutLe(table, 0x07E0, 4), PutLe(table, 0x001F, 4);
    else
      PutLe(table, 0x00FF0000, 4), PutLe(table, 0x0000FF00, 4), PutLe(table, 0x000000FF, 4);
  }
  size_t tableStart = 14 + header.size(), bitsStart = tableStart + table.size();
  std::string file = "BM";
  PutLe(file, bitsStart + bits.size(), 4), PutLe(file, 0, 4), PutLe(file, bitsStart, 4);
  return {file + header + table + bits, tableStart, bitsStart};
}

// An image of an icon, as its directory entry gives it.
struct IconImage {
  int size;  // width and height, 256 at most
  int bits;
  std::string bytes;
};

// An image of size x size pixels as a bitmap: the bitmap header (its height
// that of the pixels and the mask), the colour table at 8 bits and fewer,
// the pixels and the mask.
inline IconImage IconBitmap(int size, int bits) {
  std::string image;
  PutLe(image, 40, 4), PutLe(image, size, 4), PutLe(image, 2 * size, 4), PutLe(image, 1, 2), PutLe(image, bits, 2);
  image.append(24, '\0');
  if (bits <= 8)
    for (int i = 0; i < 1 << bits; i++) PutLe(image, 0x00010203u * i, 4);
  for (size_t i = 0; i < RowBytes(size, bits) * size; i++) image += static_cast<char>(i * 13);
  image.append(RowBytes(size, 1) * size, '\0');
  return {size, bits, image};
}

// An image of size x size opaque red pixels (63 at most) as a PNG stream,
// its pixels stored without compression.
inline IconImage IconPng(int size) {
  auto crc = [](const std::string &bytes) {
    uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  auto be32 = [](std::string &out, uint32_t v) {
    for (int i = 3; i >= 0; i--) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto chunk = [&](const char *type, const std::string &data) {
    std::string out, body = type + data;
    be32(out, data.size());
    out += body;
    be32(out, crc(body));
    return out;
  };
  std::string header, rows, stream = "\x78\x01\x01";
  be32(header, size), be32(header, size);
  header += std::string("\x08\x06\0\0\0", 5);
  for (int y = 0; y < size; y++) rows += '\0' + Repeat(std::string("\xFF\0\0\xFF", 4), size);
  PutLe(stream, rows.size(), 2), PutLe(stream, ~rows.size() & 0xFFFF, 2);
  stream += rows;
  uint32_t a = 1, b = 0;
  for (unsigned char byte : rows) a = (a + byte) % 65521, b = (b + a) % 65521;
  be32(stream, b << 16 | a);
  return {size, 32, "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", stream) + chunk("IEND", "")};
}

// An icon file: its directory, then its images in their order.
inline std::string Icon(const std::vector<IconImage> &images) {
  std::string file;
  PutLe(file, 0, 2), PutLe(file, 1, 2), PutLe(file, images.size(), 2);
  size_t offset = 6 + 16 * images.size();
  for (const IconImage &image : images) {
    file += static_cast<char>(image.size % 256), file += static_cast<char>(image.size % 256);
    file += std::string("\0\0", 2);
    PutLe(file, 1, 2), PutLe(file, image.bits, 2), PutLe(file, image.bytes.size(), 4), PutLe(file, offset, 4);
    offset += image.bytes.size();
  }
  for (const IconImage &image : images) file += image.bytes;
  return file;
}

}  // namespace testing_support
