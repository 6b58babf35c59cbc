#include "platform/host/module_loader.h"

#include <dlfcn.h>

#include <map>
#include <string>
#include <vector>

#include "platform/host/program_folder.h"

namespace platform {
namespace {

// Installed, <prefix>/bin beside <prefix>/<libdir>/peramiru; in the build
// tree <build>/lib/peramiru beside the window and beside <build>/cli,
// <build>/tests and the other programs' folders.
void *Open(const char *module) {
  std::string folder = ProgramFolder();
  std::vector<std::string> places;
  if (!folder.empty()) {
    places.push_back(folder + "/../" PERAMIRU_INSTALL_LIBDIR "/peramiru/");
    places.push_back(folder + "/../lib/peramiru/");
    places.push_back(folder + "/lib/peramiru/");
  }
  places.push_back(PERAMIRU_INSTALL_MODULE_DIR "/");
  for (const std::string &place : places)
    if (void *handle = dlopen((place + module).c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  return nullptr;
}

}  // namespace

void *ModuleSymbol(const char *module, const char *symbol) {
  static std::map<std::string, void *> handles;
  auto found = handles.find(module);
  if (found == handles.end()) found = handles.emplace(module, Open(module)).first;
  return found->second ? dlsym(found->second, symbol) : nullptr;
}

}  // namespace platform
