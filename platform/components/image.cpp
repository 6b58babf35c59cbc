// The picture loader: the picture module's BMP and ICO readers over a
// descriptor the layer opened.
#include "platform/components/image.h"

#include <unistd.h>

#include "platform/files/file_streams.h"
#include "platform/host/module_loader.h"
#include "platform/host/picture_module.h"
#include "platform/text/cp932.h"
#include "platform/win/error.h"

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
// "画像を読む部品がありません"
constexpr char kNoPictureModule[] =
    "\x89\xe6\x91\x9c\x82\xf0\x93\xc7\x82\xde\x95\x94\x95\x69\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

constexpr int kIconSize = 32;

[[noreturn]] void Unreadable(const std::string &winPath, const char *reason) {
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
  for (char &c : ext) c = cp932::AsciiLower(c);
  return ext;
}

// The picture's pixels, grown to what the module asks for.
uint32_t *Storage(void *context, size_t pixels) {
  auto *picture = static_cast<TPicture *>(context);
  picture->Pixels.resize(pixels);
  return picture->Pixels.data();
}

}  // namespace

void TImage::LoadFromFile(const std::string &winPath) {
  std::string ext = Extension(winPath);
  if (ext != "bmp" && ext != "ico") throw EPlatformError(kPictureUnknownKind + winPath);
  auto decode = reinterpret_cast<DecodePictureFunction>(platform::ModuleSymbol(kPictureModule, kDecodePictureSymbol));
  if (!decode) Unreadable(winPath, kNoPictureModule);

  int fd = platform::OpenRegularFile(winPath);
  if (fd < 0) Unreadable(winPath, kFileNotOpened);
  TPicture picture;
  int result = decode(fd, ext.c_str(), kIconSize, &picture.Width, &picture.Height, Storage, &picture);
  close(fd);
  if (result == kPictureNoReader) Unreadable(winPath, kNoPictureModule);
  if (result != kPictureDecoded) Unreadable(winPath, kDataUnreadable);
  Picture = std::move(picture);
  Revision++;
}
