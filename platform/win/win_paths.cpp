// Windows-form paths: taking them apart, writing them, and mapping them to
// host paths and back through the drive map and the folders' shown names.
#include "platform/win/win_paths.h"

#include "platform/text/cp932.h"
#include "platform/win/current_folder.h"
#include "platform/win/drive_map.h"
#include "platform/win/name_registry.h"

namespace platform {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Adds the components of `rest` (separated by "\") to a path: empty ones
// and "." are passed over, ".." takes away the one before it.
void AddComponents(std::string_view rest, WinPath &path) {
  size_t start = 0;
  for (;;) {
    size_t end = cp932::FindSeparator(rest, start);
    std::string_view part = rest.substr(start, end == std::string_view::npos ? end : end - start);
    if (part == "..") {
      if (!path.Components.empty()) path.Components.pop_back();
    } else if (!part.empty() && part != ".") {
      path.Components.emplace_back(part);
    }
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// The components of a host path, without empty ones and ".", with ".."
// taking away the one before it.
std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = slash + 1;
  }
  return parts;
}

std::string JoinHost(const std::string &folder, const std::string &name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool SplitAbsoluteWinPath(std::string_view path, WinPath &parsed) {
  parsed = WinPath();
  if (path.size() < 3 || !IsLetter(path[0]) || path[1] != ':' || path[2] != cp932::kSeparator) return false;
  parsed.Drive = cp932::AsciiUpper(path[0]);
  AddComponents(path.substr(3), parsed);
  return true;
}

bool ParseWinPath(std::string_view path, WinPath &parsed) {
  if (SplitAbsoluteWinPath(path, parsed)) return FindDrive(parsed.Drive) != nullptr;
  parsed = WinPath();
  if (path.empty()) return false;
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    if (!IsLetter(path[0])) return false;
    parsed.Drive = cp932::AsciiUpper(path[0]);
    rest = path.substr(2);
    // "X:" and "X:a": from the drive's current folder.
    if (rest.empty() || rest[0] != cp932::kSeparator) {
      WinPath current;
      if (!ParseWinPath(DriveCurrentFolder(parsed.Drive), current) || current.Drive != parsed.Drive) return false;
      parsed.Components = std::move(current.Components);
    }
  } else if (path.size() >= 2 && path[0] == cp932::kSeparator && path[1] == cp932::kSeparator) {
    return false;  // a network path: on no drive
  } else {
    WinPath current;
    if (!ParseWinPath(GetCurrentDir(), current)) return false;
    parsed.Drive = current.Drive;
    // "\a": from the root of that drive; "a": from the folder itself.
    if (path[0] != cp932::kSeparator) parsed.Components = std::move(current.Components);
  }
  if (!FindDrive(parsed.Drive)) return false;
  AddComponents(rest, parsed);
  return true;
}

std::string FormatWinPath(const WinPath &path) {
  std::string text{path.Drive, ':'};
  if (path.Components.empty()) return text + cp932::kSeparator;
  for (const std::string &component : path.Components) text += cp932::kSeparator + component;
  return text;
}

std::string HostPathOf(const WinPath &path) {
  const DriveInfo *drive = FindDrive(path.Drive);
  if (!drive) return std::string();
  std::string host = drive->HostRoot, name;
  for (const std::string &component : path.Components) {
    if (!HostNameOf(host, component, name)) return std::string();
    host = JoinHost(host, name);
  }
  return host;
}

std::string WinToHostPath(const std::string &winPath) {
  WinPath parsed;
  return ParseWinPath(winPath, parsed) ? HostPathOf(parsed) : std::string();
}

std::string HostToWinPath(const std::string &hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return std::string();
  std::vector<std::string> parts = HostComponents(hostPath);
  // The drive with the longest root that holds the path, as whole components.
  const DriveInfo *best = nullptr;
  size_t depth = 0;
  for (const DriveInfo &drive : DriveList()) {
    std::vector<std::string> root = HostComponents(drive.HostRoot);
    if (root.size() > parts.size() || !std::equal(root.begin(), root.end(), parts.begin())) continue;
    if (!best || root.size() > depth) best = &drive, depth = root.size();
  }
  if (!best) return std::string();
  WinPath win{best->Letter, {}};
  std::string host = best->HostRoot;
  for (size_t i = depth; i < parts.size(); i++) {
    win.Components.push_back(DisplayName(host, parts[i]));
    host = JoinHost(host, parts[i]);
  }
  return FormatWinPath(win);
}

char DriveLetterOf(std::string_view winPath) {
  if (winPath.size() >= 2 && IsLetter(winPath[0]) && winPath[1] == ':') return cp932::AsciiUpper(winPath[0]);
  return 0;
}

std::string JoinWinPath(const std::string &folder, const std::string &name) {
  if (!folder.empty() && folder.back() == cp932::kSeparator && cp932::LastSeparator(folder) == folder.size() - 1)
    return folder + name;
  return folder + cp932::kSeparator + name;
}

}  // namespace platform
