// Reading DocBuffer at a raw offset: the one place that guards its end.
#pragma once

#include "state/viewer_state.h"

// The byte at `position` of DocBuffer; zero outside the buffer, as if the
// buffer went on with zero bytes.
inline unsigned char DocByte(int position) {
  return position >= 0 && position < kDocBufferBytes ? DocBuffer[position] : 0;
}
