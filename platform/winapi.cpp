// The Windows and run-time library services over the host: current
// directory, first-match search, file streams for reading and sound.
#include "platform/winapi.h"

#include <alsa/asoundlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/drives.h"
#include "platform/drives_internal.h"
#include "platform/encoding.h"
#include "platform/error.h"
#include "platform/sound_decoder.h"

namespace platform {
std::function<void(const std::string &hostPath)> SoundOverride;
std::function<void()> BeforeBlocking;
}  // namespace platform

namespace {

// Windows error codes the search returns.
constexpr int kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kNoMoreFiles = 18,
              kNotReady = 21;

// "フォルダーに移動できません: "
constexpr char kCannotEnterFolder[] =
    "\x83\x74\x83\x48\x83\x8b\x83\x5f\x81\x5b\x82\xc9\x88\xda\x93\xae\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1: ";

// A descriptor open for reading on a regular file, or -1. Opening does not
// wait on a FIFO or a device, and anything but a regular file is refused.
int OpenRegularFile(const std::string &hostPath) {
  if (hostPath.empty()) return -1;
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  // Back to blocking reads; O_NONBLOCK is the only status flag it was opened with.
  if (fcntl(fd, F_SETFL, 0) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

FILE *OpenHostForReading(const std::string &hostPath) {
  int fd = OpenRegularFile(hostPath);
  if (fd < 0) return nullptr;
  FILE *file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

std::string ProgramFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::string();
  std::string exe(buffer.data(), static_cast<size_t>(length));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash ? slash : 1);
}

// The search's attributes of one entry of a host folder.
int EntryAttributes(int dirFd, const char *name) {
  int attr = 0;
  struct stat info;
  bool known = fstatat(dirFd, name, &info, 0) == 0 || fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (known && S_ISDIR(info.st_mode)) attr |= faDirectory;
  else attr |= faArchive;
  if (name[0] == '.') attr |= faHidden;
  if (faccessat(dirFd, name, W_OK, AT_EACCESS) != 0) attr |= faReadOnly;
  return attr;
}

// An entry of a folder, folders or hidden ones included only when the mask
// asks for them; read-only and archive never keep an entry out.
bool AttributesMatch(int entryAttr, int mask) {
  int excluded = ~mask & (faHidden | faSysFile | faVolumeID | faDirectory);
  return (entryAttr & excluded) == 0;
}

bool IsWildcardAll(const std::string &mask) { return mask == "*.*" || mask == "*"; }

void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

// The host folder SetCurrentDir went to, as it was named (through links).
// It names the working directory for as long as both are the same folder.
std::string &NamedHostDir() {
  static std::string named;
  return named;
}

std::string GetCurrentDir() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (!getcwd(buffer.data(), buffer.size())) return std::string();
  const std::string &named = NamedHostDir();
  struct stat namedInfo, realInfo;
  if (!named.empty() && stat(named.c_str(), &namedInfo) == 0 && stat(buffer.data(), &realInfo) == 0 &&
      namedInfo.st_dev == realInfo.st_dev && namedInfo.st_ino == realInfo.st_ino)
    return platform::HostToWinPath(named);
  return platform::HostToWinPath(buffer.data());
}

void SetCurrentDir(const std::string &winPath) {
  std::string host = platform::WinToHostPath(winPath);
  if (host.empty() || chdir(host.c_str()) != 0) throw EPlatformError(kCannotEnterFolder + winPath);
  NamedHostDir() = host[0] == '/' ? host : std::string();
  std::string current = GetCurrentDir();
  char letter = platform::DriveLetterOf(winPath);
  if (!letter) letter = platform::DriveLetterOf(current);
  if (!letter) return;
  // A link may lead to a folder on another drive; the drive named then
  // keeps the folder as it was named.
  if (platform::DriveLetterOf(current) == letter)
    platform::SetDriveCurrentFolder(letter, current);
  else
    platform::SetDriveCurrentFolder(letter, platform::NormalWinPath(winPath));
}

int FindFirst(const std::string &pattern, int attr, TSearchRec &rec) {
  rec.FindHandle = nullptr;
  size_t cut = pattern.rfind('\\');
  std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  if (folder.empty() && platform::DriveLetterOf(mask)) {
    // "c:*.*": the drive's current folder.
    folder = platform::DriveCurrentFolder(mask[0]);
    mask = mask.substr(2);
  }

  char letter = platform::DriveLetterOf(folder);
  bool atRoot = false;
  if (letter) {
    const platform::DriveInfo *drive = platform::FindDrive(letter);
    if (!drive) return kPathNotFound;
    struct stat info;
    if (stat(drive->HostRoot.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kNotReady;
    atRoot = platform::NormalWinPath(folder).size() == 3;
  }

  std::string host = folder.empty() ? std::string(".") : platform::WinToHostPath(folder);
  if (host.empty()) return kPathNotFound;
  DIR *dir = opendir(host.c_str());
  if (!dir) {
    if (atRoot) return kNotReady;
    return errno == EACCES ? kAccessDenied : kPathNotFound;
  }
  bool wildcard = mask.find_first_of("*?") != std::string::npos;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string shown = platform::HostNameToCp932(name);
    if (!IsWildcardAll(mask) && fnmatch(mask.c_str(), shown.c_str(), FNM_CASEFOLD) != 0) continue;
    int entryAttr = EntryAttributes(dirfd(dir), entry->d_name);
    if (!AttributesMatch(entryAttr, attr)) continue;
    rec.Name = shown;
    rec.Attr = entryAttr;
    rec.FindHandle = dir;
    return 0;
  }
  closedir(dir);
  return wildcard ? kNoMoreFiles : kFileNotFound;
}

void FindClose(TSearchRec &rec) {
  if (rec.FindHandle) closedir(static_cast<DIR *>(rec.FindHandle));
  rec.FindHandle = nullptr;
}

FILE *OpenForReading(const std::string &winPath) {
  return OpenHostForReading(platform::WinToHostPath(winPath));
}

namespace platform {

FILE *OpenProgramData(const std::string &name) {
  if (FILE *file = OpenForReading(name)) return file;
  std::vector<std::string> places;
  std::string exeFolder = ProgramFolder();
  if (!exeFolder.empty()) {
    places.push_back(exeFolder + "/data/" + name);
    places.push_back(exeFolder + "/../data/" + name);
    places.push_back(exeFolder + "/../share/peramiru/" + name);
  }
  places.push_back(std::string(PERAMIRU_DATA_DIR) + "/" + name);
  places.push_back(std::string(PERAMIRU_INSTALL_DATA_DIR) + "/" + name);
  for (const std::string &place : places)
    if (FILE *file = OpenHostForReading(place)) return file;
  return nullptr;
}

}  // namespace platform

namespace platform {

bool DecodeSound(const std::string &hostPath, const std::function<bool(const SoundFormat &)> &begin,
                 const std::function<bool(const void *samples, long frames)> &frames) {
  int fd = OpenRegularFile(hostPath);
  if (fd < 0) return false;
  SF_INFO info{};
  SNDFILE *sound = sf_open_fd(fd, SFM_READ, &info, 0);
  if (!sound) {
    close(fd);
    return false;
  }
  bool decoded = info.channels > 0 && info.samplerate > 0;
  if (decoded) {
    int subtype = info.format & SF_FORMAT_SUBMASK;
    SoundFormat format;
    format.Channels = info.channels;
    format.SampleRate = info.samplerate;
    format.Float = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE || subtype == SF_FORMAT_PCM_24 ||
                   subtype == SF_FORMAT_PCM_32;
    constexpr sf_count_t kChunkFrames = 4096;
    size_t channels = static_cast<size_t>(info.channels);
    std::vector<float> floats(format.Float ? kChunkFrames * channels : 0);
    std::vector<short> shorts(format.Float ? 0 : kChunkFrames * channels);
    if (begin(format)) {
      for (;;) {
        sf_count_t got = format.Float ? sf_readf_float(sound, floats.data(), kChunkFrames)
                                      : sf_readf_short(sound, shorts.data(), kChunkFrames);
        if (got <= 0) break;
        const void *samples = format.Float ? static_cast<const void *>(floats.data())
                                           : static_cast<const void *>(shorts.data());
        if (!frames(samples, static_cast<long>(got))) break;
      }
    }
  }
  sf_close(sound);
  close(fd);
  return decoded;
}

}  // namespace platform

namespace {

// The default sound device, opened for one format.
class SoundDevice {
 public:
  ~SoundDevice() {
    if (!pcm_) return;
    snd_pcm_drain(pcm_);
    snd_pcm_close(pcm_);
  }

  // False when no device takes the format.
  bool Open(const platform::SoundFormat &format) {
    snd_lib_error_set_handler(IgnoreAlsaError);
    // Opened without waiting for a busy device, then writes block as usual.
    if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (snd_pcm_nonblock(pcm_, 0) < 0 ||
        snd_pcm_set_params(pcm_, format.Float ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_S16_LE,
                           SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.Channels),
                           static_cast<unsigned>(format.SampleRate), 1, 500000) < 0) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      return false;
    }
    frameBytes_ = static_cast<size_t>(format.Channels) * (format.Float ? sizeof(float) : sizeof(short));
    return true;
  }

  bool IsOpen() const { return pcm_ != nullptr; }

  // Plays frames, blocking until the device has taken them; false when the
  // device fails for good.
  bool Write(const void *samples, long frames) {
    const char *data = static_cast<const char *>(samples);
    while (frames > 0) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
      if (written < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return false;
        continue;
      }
      frames -= written;
      data += static_cast<size_t>(written) * frameBytes_;
    }
    return true;
  }

 private:
  snd_pcm_t *pcm_ = nullptr;
  size_t frameBytes_ = 0;
};

}  // namespace

int sndPlaySoundA(const char *winPath, unsigned) {
  std::string host = platform::WinToHostPath(winPath ? winPath : "");
  if (platform::SoundOverride) {
    platform::SoundOverride(host);
    return 1;
  }
  if (platform::BeforeBlocking) platform::BeforeBlocking();
  SoundDevice device;
  bool decoded = platform::DecodeSound(
      host, [&](const platform::SoundFormat &format) { return device.Open(format); },
      [&](const void *samples, long frames) { return device.Write(samples, frames); });
  return decoded && device.IsOpen() ? 1 : 0;
}
