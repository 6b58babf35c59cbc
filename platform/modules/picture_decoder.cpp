// The picture module: Qt's BMP and ICO readers over a descriptor the layer
// opened, so that a FIFO or a device never blocks and a big file is read as
// a stream rather than into memory first.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/host/picture_module.h"

namespace {

// --- what the headers promise ---
//
// Qt's bitmap reader fills what a file does not hold (bits cut short come
// out black), and its icon reader makes what it can of an icon one of whose
// images is cut. Such a file is damaged: it is a picture that cannot be
// read, as where the loader reads every byte the headers promise and the
// file ends first. Bytes past the promised ones are no damage. Headers Qt
// does not read are left to Qt, which refuses them.

constexpr qint64 kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12, kInfoHeaderBytes = 40, kOs2HeaderBytes = 64, kV4HeaderBytes = 108,
                   kV5HeaderBytes = 124;
constexpr uint32_t kUncompressed = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr qint64 kBitFieldMasksBytes = 12;
constexpr uint32_t kMostColours = 256;
constexpr qint64 kIconDirectoryBytes = 6, kIconEntryBytes = 16;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// The bytes of the file from `at`, as many of `count` as it holds.
QByteArray BytesAt(QIODevice &file, qint64 at, qint64 count) { return file.seek(at) ? file.read(count) : QByteArray(); }

uint32_t Le16(const QByteArray &bytes, int at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}
uint32_t Le32(const QByteArray &bytes, int at) { return Le16(bytes, at) | Le16(bytes, at + 2) << 16; }

bool ReadableDepth(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes of one row of pixels, padded to 4 bytes.
qint64 RowBytes(qint64 width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// Whether `rows` rows of `rowBytes` fit between `from` and the file's end.
bool RowsFit(qint64 from, qint64 rowBytes, qint64 rows, qint64 size) {
  return from <= size && (rows == 0 || rowBytes <= (size - from) / rows);
}

// A bitmap: the file header, the bitmap header, its colour masks or colour
// table, and the bits where the file header puts them.
bool BitmapIsWhole(QIODevice &file, qint64 size) {
  QByteArray head = BytesAt(file, 0, kFileHeaderBytes + 4);
  if (head.size() < kFileHeaderBytes + 4) return false;
  uint32_t bitsOffset = Le32(head, 10), headerBytes = Le32(head, kFileHeaderBytes);
  bool core = headerBytes == kCoreHeaderBytes;
  if (!core && headerBytes != kInfoHeaderBytes && headerBytes != kOs2HeaderBytes && headerBytes != kV4HeaderBytes &&
      headerBytes != kV5HeaderBytes)
    return true;
  QByteArray header = BytesAt(file, kFileHeaderBytes, headerBytes);
  if (header.size() < static_cast<qint64>(headerBytes)) return false;
  // The core header's width and height are 16-bit, signed as Qt reads them.
  qint64 width = core ? static_cast<int16_t>(Le16(header, 4)) : static_cast<int32_t>(Le32(header, 4));
  qint64 height = core ? static_cast<int16_t>(Le16(header, 6)) : static_cast<int32_t>(Le32(header, 8));
  uint32_t bits = Le16(header, core ? 10 : 14);
  uint32_t compression = core ? kUncompressed : Le32(header, 16);
  uint32_t packedBytes = core ? 0 : Le32(header, 20), coloursUsed = core ? 0 : Le32(header, 32);
  if (!ReadableDepth(bits) || width <= 0 || height == 0) return true;

  qint64 headerEnd = kFileHeaderBytes + headerBytes;
  if (compression == kBitFields && headerBytes < kV4HeaderBytes && (bits == 16 || bits == 32))
    headerEnd += kBitFieldMasksBytes;
  qint64 tableEnd = headerEnd;
  if (bits <= 8) {
    uint32_t colours = coloursUsed ? coloursUsed : 1u << bits;
    if (colours > kMostColours) return true;
    tableEnd += static_cast<qint64>(colours) * (core ? 3 : 4);
  }
  // The bits begin where the file header says, also where that leaves less
  // room than a full table (an old header's shorter table); an offset into
  // the headers is read past, as Qt reads past it.
  qint64 bitsStart = bitsOffset >= headerEnd && bitsOffset <= INT32_MAX ? bitsOffset : tableEnd;
  if (compression == kUncompressed || compression == kBitFields)
    return RowsFit(bitsStart, RowBytes(width, bits), height < 0 ? -height : height, size);
  // Run-length encoded bits: as many bytes as the header says they take.
  if (compression == kRle8 || compression == kRle4) return bitsStart + packedBytes <= size;
  return true;
}

// An icon: its directory, and each of its images where the directory puts
// it and as long as it says; an image of a bitmap header holds its colour
// table, its pixels and its mask, of the size the directory gives (or the
// header, for 256), as Qt reads them. An image that is a PNG stream is left
// to Qt's PNG reader. One image cut short is a damaged icon, whichever
// image is shown.
bool IconIsWhole(QIODevice &file, qint64 size) {
  QByteArray head = BytesAt(file, 0, kIconDirectoryBytes);
  if (head.size() < kIconDirectoryBytes) return false;
  uint32_t count = Le16(head, 4);
  QByteArray directory = BytesAt(file, kIconDirectoryBytes, count * kIconEntryBytes);
  if (directory.size() < static_cast<qint64>(count) * kIconEntryBytes) return false;
  for (uint32_t i = 0; i < count; i++) {
    int entry = static_cast<int>(i * kIconEntryBytes);
    qint64 entryWidth = static_cast<uint8_t>(directory[entry]),
           entryHeight = static_cast<uint8_t>(directory[entry + 1]);
    uint32_t entryBits = Le16(directory, entry + 6);
    qint64 imageBytes = Le32(directory, entry + 8), imageOffset = Le32(directory, entry + 12);
    if (imageOffset + imageBytes > size) return false;
    QByteArray header = BytesAt(file, imageOffset, kInfoHeaderBytes);
    if (header.startsWith(QByteArray(kPngSignature, sizeof kPngSignature - 1))) continue;
    if (header.size() < static_cast<qint64>(kInfoHeaderBytes)) return false;
    uint32_t bits = Le16(header, 14) ? Le16(header, 14) : entryBits;
    qint64 width = entryWidth ? entryWidth : static_cast<int32_t>(Le32(header, 4));
    qint64 height = entryHeight ? entryHeight : static_cast<int32_t>(Le32(header, 8)) / 2;
    uint32_t colours = bits <= 8 ? (Le32(header, 32) ? Le32(header, 32) : 1u << bits) : 0;
    if (!ReadableDepth(bits) || colours > kMostColours || width <= 0 || height <= 0) continue;
    qint64 pixelsStart = imageOffset + kInfoHeaderBytes + static_cast<qint64>(colours) * 4;
    // Images of 24 and 32 bits may cut their mask short or leave it out
    // (their pixels carry their own alpha, or none), as Qt reads them.
    qint64 maskRowBytes = bits >= 24 ? 0 : RowBytes(width, 1);
    if (!RowsFit(pixelsStart, RowBytes(width, bits) + maskRowBytes, height, size)) return false;
  }
  return true;
}

// Whether the file holds what its headers promise; reads from the start of
// the file and goes back there.
bool HoldsWhatItsHeadersPromise(QIODevice &file, const char *kind) {
  qint64 size = file.size();
  bool whole = std::strcmp(kind, "ico") == 0 ? IconIsWhole(file, size) : BitmapIsWhole(file, size);
  return file.seek(0) && whole;
}

// --- decoding ---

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
  if (!HoldsWhatItsHeadersPromise(file, kind)) return QImage();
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
    // Qt reads icons through a plugin, which it may have failed to open
    // (out of descriptors): that is no fault of the file.
    if (image.isNull())
      return QImageReader::supportedImageFormats().contains(kind) ? kPictureDataUnreadable : kPictureNoReader;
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
