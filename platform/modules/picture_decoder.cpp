// The picture module: Qt's BMP and ICO readers over a descriptor the layer
// opened, so that a FIFO or a device never blocks and a big file is read as
// a stream rather than into memory first.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/host/picture_module.h"

namespace {

// An icon's image of the size asked for; without one, the image nearest
// that size, scaled to it. Null when none decodes.
QImage ReadIcon(QImageReader &reader, int size) {
  QImage nearest;
  int nearestDistance = 0;
  int count = std::max(reader.imageCount(), 1);
  for (int i = 0; i < count; i++) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    QImage image = reader.read();
    if (image.isNull()) continue;
    if (image.width() == size && image.height() == size) return image;
    int distance = std::abs(image.width() - size) + std::abs(image.height() - size);
    if (nearest.isNull() || distance < nearestDistance) nearest = image, nearestDistance = distance;
  }
  if (nearest.isNull()) return nearest;
  return nearest.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage Decode(int fd, const char *kind, int iconSize) {
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return QImage();
  QImageReader reader(&file, QByteArray(kind));
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  QImage image = std::strcmp(kind, "ico") == 0 ? ReadIcon(reader, iconSize) : reader.read();
  if (image.isNull()) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int peramiru_decode_picture(int fd, const char *kind, int iconSize,
                                                                              int *width, int *height,
                                                                              PictureStorage storage, void *context) {
  try {
    QImage image = Decode(fd, kind, iconSize);
    if (image.isNull()) return kPictureDataUnreadable;
    size_t rowPixels = static_cast<size_t>(image.width());
    uint32_t *pixels = storage(context, rowPixels * static_cast<size_t>(image.height()));
    if (!pixels) return kPictureDataUnreadable;
    for (int y = 0; y < image.height(); y++)
      std::memcpy(pixels + rowPixels * static_cast<size_t>(y), image.constScanLine(y), rowPixels * 4);
    *width = image.width(), *height = image.height();
    return kPictureDecoded;
  } catch (...) {
    return kPictureDataUnreadable;  // nothing may leave the module
  }
}

static_assert(std::is_same_v<decltype(&peramiru_decode_picture), DecodePictureFunction>);
