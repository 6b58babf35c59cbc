// The picture loader: the picture module's BMP and ICO readers over a
// descriptor the layer opened.
#include "platform/components/image.h"

#include <unistd.h>

#include "platform/files/file_streams.h"
#include "platform/host/module_loader.h"
#include "platform/host/picture_module.h"
#include "platform/text/cp932.h"
#include "platform/win/error.h"
#include "platform/win/platform_texts.h"

namespace {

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
