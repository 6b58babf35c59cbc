// Whether this session has a display the window can be shown on, asked
// before Qt is: Qt aborts where the display it is told to use does not
// answer.
#pragma once

namespace platform::qt {

// Whether this session can show a window: an X11 or Wayland display that
// takes a connection, or a Qt platform named in QT_QPA_PLATFORM that needs
// no display server (offscreen, vnc ...).
bool CanShowWindows();

// Closes the connection through which the X server was found answering,
// once Qt has made its own (kept until then: an X server resets itself when
// its last client leaves).
void ReleaseDisplayProbe();

}  // namespace platform::qt
