#include "platform/qt/display_probes.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform::qt {
namespace {

// The connection through which the X server was found answering, kept
// until Qt has made its own: an X server resets itself when its last client
// leaves, and a connection made meanwhile waits for the reset (some 40 ms)
// or fails.
struct XProbe {
  void *connection = nullptr;
  void (*disconnect)(void *connection) = nullptr;
  void Release() {
    if (connection) disconnect(connection);
    connection = nullptr;
  }
};
XProbe xProbe;

// Whether the X server that DISPLAY names takes a connection. Asked of
// libxcb, which Qt's xcb plugin loads anyway: opened here, not linked, and
// left loaded for the plugin.
bool XServerAnswers() {
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  void *xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void *(*)(const char *display, int *screen);
  using HasError = int (*)(void *connection);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<void (*)(void *)>(dlsym(xcb, "xcb_disconnect"));
  if (!connect || !hasError || !disconnect) return false;
  xProbe.Release();
  // A connection that failed is an object of its own, given back as well.
  void *connection = connect(display, nullptr);
  if (hasError(connection) != 0) return disconnect(connection), false;
  xProbe = {connection, disconnect};
  return true;
}

// Whether the Wayland compositor that WAYLAND_DISPLAY names takes a
// connection on its socket: the name's path, or the name in
// XDG_RUNTIME_DIR.
bool WaylandAnswers() {
  const char *name = std::getenv("WAYLAND_DISPLAY");
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!name || !*name || (name[0] != '/' && (!runtime || !*runtime))) return false;
  std::string path = name[0] == '/' ? name : std::string(runtime) + "/" + name;
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  bool answers = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
  close(socket);
  return answers;
}

}  // namespace

bool CanShowWindows() {
  const char *chosen = std::getenv("QT_QPA_PLATFORM");
  if (!chosen || !*chosen) return XServerAnswers() || WaylandAnswers();
  // A list "wayland;xcb" is tried in its order: one that can start will.
  std::string_view list = chosen;
  for (size_t at = 0; at <= list.size();) {
    size_t end = std::min(list.find(';', at), list.size());
    std::string_view name = list.substr(at, end - at);
    if (name.starts_with("xcb") ? XServerAnswers() : name.starts_with("wayland") ? WaylandAnswers() : !name.empty())
      return true;
    at = end + 1;
  }
  return false;
}

void ReleaseDisplayProbe() { xProbe.Release(); }

}  // namespace platform::qt
