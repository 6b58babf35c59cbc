// The picture module (libperamiru-picture.so): Qt's BMP and ICO readers
// behind a plain C entry point, so that only a program that shows a
// picture loads Qt. Nothing of C++ crosses the boundary.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kPictureModule[] = "libperamiru-picture.so";
constexpr char kDecodePictureSymbol[] = "peramiru_decode_picture";

// What the entry point returns. kPictureNoReader: Qt has no reader of
// that kind (its image format plugin could not be loaded).
enum PictureResult : int { kPictureDecoded = 0, kPictureDataUnreadable = 1, kPictureNoReader = 2 };

extern "C" {

// Gives the module room for `pixels` pixels and returns it (null: none).
typedef uint32_t *(*PictureStorage)(void *context, size_t pixels);

// Decodes the file open on `fd` as kind "bmp" or "ico" (an icon: its image
// of iconSize x iconSize pixels, else the one nearest that size, scaled to
// it). On success writes the size, fills storage asked of `storage` with
// the pixels, row by row, as 0xAARRGGBB premultiplied, and returns
// kPictureDecoded. Reads the file from its start and
// leaves it open.
typedef int (*DecodePictureFunction)(int fd, const char *kind, int iconSize, int *width, int *height,
                                     PictureStorage storage, void *context);
}
