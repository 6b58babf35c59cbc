// The picture pane and its loader for BMP and ICO files.
#pragma once

#include <cstdint>

#include "platform/components/component.h"

struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0xAARRGGBB, premultiplied, row by row
  bool Empty() const { return Width == 0 || Height == 0; }
};

class TImage : public TControl {
 public:
  using TControl::TControl;

  // Replaces the picture with the one read from a Windows-form path. The
  // decoder is picked by the part of the name after its last dot, in any
  // case: "bmp" a bitmap, "ico" an icon at 32 x 32. Any other name, or a
  // file that does not decode, raises EPlatformError and keeps the previous
  // picture.
  void LoadFromFile(const std::string &winPath);

  TPicture Picture;
};
