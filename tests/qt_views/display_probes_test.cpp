// Whether a session can show a window, asked of the environment and of the
// display servers it names, without Qt.
#include "platform/qt/display_probes.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Sets or unsets environment variables for the life of the object.
class Environment {
 public:
  ~Environment() {
    for (auto &[name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
  void Set(const std::string &name, const char *value) {
    const char *old = getenv(name.c_str());
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A Unix socket at `path`, bound, and listened on when asked: with room
// for every connection the cases make, as none is accepted.
int BoundSocket(const std::string &path, bool listening) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) return close(s), -1;
  if (listening && listen(s, 16) != 0) return close(s), -1;
  return s;
}

TEST(DisplayProbes, AWindowCanBeShownWhereADisplayAnswersOrNoneIsNeeded) {
  char folder[] = "/tmp/display_probes_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string runtime = folder, live = runtime + "/wayland-live", gone = runtime + "/wayland-gone";
  const int listening = BoundSocket(live, true), bound = BoundSocket(gone, false);
  ASSERT_GE(listening, 0);
  ASSERT_GE(bound, 0);
  // An X display number nobody serves, a name longer than a socket's
  // address holds.
  const char *noX = ":64999";
  const std::string tooLong = std::string(120, 'x') + "/wayland-0";

  struct Case {
    const char *platform, *display, *wayland, *runtime;
    bool shows;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, false},
      {nullptr, noX, nullptr, nullptr, false},
      {nullptr, nullptr, live.c_str(), nullptr, true},
      {nullptr, nullptr, "wayland-live", runtime.c_str(), true},
      // A relative name with nowhere to look it up, a socket nobody listens
      // on, one that is not there.
      {nullptr, nullptr, "wayland-live", nullptr, false},
      {nullptr, nullptr, gone.c_str(), nullptr, false},
      {nullptr, nullptr, "wayland-none", runtime.c_str(), false},
      {nullptr, nullptr, tooLong.c_str(), runtime.c_str(), false},
      // Platforms that need no display server, and those that do.
      {"offscreen", nullptr, nullptr, nullptr, true},
      {"vnc:size=800x600", nullptr, nullptr, nullptr, true},
      {"xcb", noX, live.c_str(), nullptr, false},
      {"wayland", noX, live.c_str(), nullptr, true},
      {"wayland-egl", nullptr, gone.c_str(), nullptr, false},
      // A list is tried in its order, empty names skipped.
      {"wayland;xcb", noX, gone.c_str(), nullptr, false},
      {"xcb;wayland", noX, live.c_str(), nullptr, true},
      {"xcb;offscreen", noX, nullptr, nullptr, true},
      {";;xcb;", noX, nullptr, nullptr, false},
      {";", nullptr, nullptr, nullptr, false},
  };
  for (const Case &c : cases) {
    Environment environment;
    environment.Set("QT_QPA_PLATFORM", c.platform);
    environment.Set("DISPLAY", c.display);
    environment.Set("WAYLAND_DISPLAY", c.wayland);
    environment.Set("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(platform::qt::CanShowWindows(), c.shows) << "QT_QPA_PLATFORM=" << (c.platform ? c.platform : "(unset)")
                                                       << " DISPLAY=" << (c.display ? c.display : "(unset)")
                                                       << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)")
                                                       << " XDG_RUNTIME_DIR=" << (c.runtime ? c.runtime : "(unset)");
    platform::qt::ReleaseDisplayProbe();
  }
  close(listening);
  close(bound);
  unlink(live.c_str());
  unlink(gone.c_str());
  rmdir(folder);
}

}  // namespace
