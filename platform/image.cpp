// The picture loader: Qt's BMP and ICO readers over a stream opened by the
// layer, so that a FIFO or a device never blocks and a big file is read as
// a stream rather than into memory first.
#include "platform/image.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/encoding.h"
#include "platform/error.h"
#include "platform/winapi.h"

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

constexpr int kIconSize = 32;

[[noreturn]] void Unreadable(const std::string &winPath, const std::string &reason) {
  throw EPlatformError(kPictureUnreadable + winPath + " (" + reason + ")");
}

[[noreturn]] void Unreadable(const std::string &winPath, const QImageReader &reader) {
  QByteArray reason = reader.errorString().toUtf8();
  Unreadable(winPath, platform::HostNameToCp932(std::string_view(reason.constData(), reason.size())));
}

// The part of the file name after its last dot, in lowercase; empty when
// the name has no dot.
std::string Extension(const std::string &winPath) {
  size_t nameStart = winPath.find_last_of("\\/:");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = winPath.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return "";
  std::string ext = winPath.substr(dot + 1);
  for (char &c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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
  if (nearest.isNull()) Unreadable(winPath, reader);
  return nearest.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void TImage::LoadFromFile(const std::string &winPath) {
  std::string ext = Extension(winPath);
  if (ext != "bmp" && ext != "ico") throw EPlatformError(kPictureUnknownKind + winPath);

  std::unique_ptr<FILE, int (*)(FILE *)> stream(OpenForReading(winPath), std::fclose);
  if (!stream) Unreadable(winPath, kFileNotOpened);
  QFile file;
  if (!file.open(stream.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
    Unreadable(winPath, kFileNotOpened);

  QImageReader reader(&file, QByteArray(ext.c_str()));
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  QImage image;
  if (ext == "ico") {
    image = ReadIcon(reader, winPath);
  } else {
    image = reader.read();
    if (image.isNull()) Unreadable(winPath, reader);
  }

  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) Unreadable(winPath, reader);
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
