// The program's own data files, found where the program started or beside
// the program.
#include "platform/files/program_data.h"

#include <string>
#include <vector>

#include "platform/host/program_folder.h"
#include "stream_internals.h"

using namespace platform::streams;

namespace platform {

std::string StartFolder;

TReadStream *OpenProgramData(const std::string &name) {
  std::vector<std::string> places{StartFolder.empty() ? name : StartFolder + "/" + name};
  // Installed: <prefix>/bin beside <prefix>/share/peramiru. In the build
  // tree: <build>/data beside the window, and beside <build>/cli or
  // <build>/tests.
  std::string exeFolder = ProgramFolder();
  if (!exeFolder.empty()) {
    places.push_back(exeFolder + "/../share/peramiru/" + name);
    places.push_back(exeFolder + "/data/" + name);
    places.push_back(exeFolder + "/../data/" + name);
  }
  places.push_back(std::string(PERAMIRU_INSTALL_DATA_DIR) + "/" + name);
  for (const std::string &place : places)
    if (TReadStream *stream = StreamOf(OpenRegularHostFile(place), kDataBufferBytes)) return stream;
  return nullptr;
}

}  // namespace platform
