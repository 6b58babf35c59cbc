// The picture loader: Qt's BMP and ICO readers over a stream opened by the
// layer, so that a FIFO or a device never blocks and a big file is read as
// a stream rather than into memory first.
#include "platform/image.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/error.h"
#include "platform/file_streams.h"

namespace {

// "画像を読み込めません: "
constexpr char kPictureUnreadable[] =
    "\x89\xe6\x91\x9c\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1: ";
// "この種類の画像は読み込めません: "
constexpr char kPictureUnknownKind[] =
    "\x82\xb1\x82\xcc\x8e\xed\x97\xde\x82\xcc\x89\xe6\x91\x9c\x82\xcd\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82"
    "\xdc\x82\xb9\x82\xf1: ";
// "ファイルを開けません"
constexpr char kFileNotOpened[] = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1";

// "画像のデータが読めません": the decoder's own reason is left out, as it
// differs with Qt's language and version; every program says the same.
constexpr char kDataUnreadable[] =
    "\x89\xe6\x91\x9c\x82\xcc\x83\x66\x81\x5b\x83\x5e\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1";

constexpr int kIconSize = 32;

[[noreturn]] void Unreadable(const std::string &winPath, const std::string &reason) {
  throw EPlatformError(kPictureUnreadable + winPath + " (" + reason + ")");
}


// The part of the file name after its last dot, in lowercase; empty when
// the name has no dot.
std::string Extension(const std::string &winPath) {
  size_t separator = cp932::LastSeparator(winPath);
  size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  if (nameStart == 0 && winPath.size() >= 2 && winPath[1] == ':') nameStart = 2;
  size_t dot = winPath.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return "";
  std::string ext = winPath.substr(dot + 1);
  for (char &c : ext)
    c = cp932::AsciiLower(c);
  return ext;
}

// An icon's first 32 x 32 image; without one, the image nearest that size,
// scaled to it.
QImage ReadIcon(QImageReader &reader, const std::string &winPath) {
  QImage nearest;
  int nearestDistance = 0;
  int count = std::max(reader.imageCount(), 1);
  for (int i = 0; i < count; i++) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    QImage image = reader.read();
    if (image.isNull()) continue;
    if (image.width() == kIconSize && image.height() == kIconSize) return image;
    int distance = std::abs(image.width() - kIconSize) + std::abs(image.height() - kIconSize);
    if (nearest.isNull() || distance < nearestDistance) nearest = image, nearestDistance = distance;
  }
  if (nearest.isNull()) Unreadable(winPath, kDataUnreadable);
  return nearest.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void TImage::LoadFromFile(const std::string &winPath) {
  std::string ext = Extension(winPath);
  if (ext != "bmp" && ext != "ico") throw EPlatformError(kPictureUnknownKind + winPath);

  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) close(fd);
    }
  } descriptor{platform::OpenRegularFile(winPath)};
  if (descriptor.fd < 0) Unreadable(winPath, kFileNotOpened);
  QFile file;
  if (!file.open(descriptor.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
    Unreadable(winPath, kFileNotOpened);

  QImageReader reader(&file, QByteArray(ext.c_str()));
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  QImage image;
  if (ext == "ico") {
    image = ReadIcon(reader, winPath);
  } else {
    image = reader.read();
    if (image.isNull()) Unreadable(winPath, kDataUnreadable);
  }

  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) Unreadable(winPath, kDataUnreadable);
  TPicture picture;
  picture.Width = image.width();
  picture.Height = image.height();
  picture.Pixels.resize(static_cast<size_t>(picture.Width) * picture.Height);
  for (int y = 0; y < picture.Height; y++) {
    const auto *row = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
    std::copy(row, row + picture.Width, picture.Pixels.begin() + static_cast<size_t>(y) * picture.Width);
  }
  Picture = std::move(picture);
  Revision++;
}
