#include "WindowLayer.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

namespace app {

namespace {

std::filesystem::path ModulePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path() : exe.parent_path()) / kWindowModuleFile;
}

}  // namespace

const WindowLayer* LoadWindowLayer(std::string& why) {
  static std::once_flag once;
  static const WindowLayer* layer = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    const std::filesystem::path file = ModulePath();
    // Every symbol bound now: a module that does not fit the binary fails here, not mid-run.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = dlerror();
      failure = "cannot load the window layer: " + std::string(error ? error : file.string());
      return;
    }
    auto* table = static_cast<const WindowLayer*>(dlsym(handle, kWindowLayerSymbol));
    if (table == nullptr || table->version != kWindowLayerVersion || !table->open || !table->savePng) {
      failure = "cannot load the window layer: " + file.string() + " does not belong to this binary";
      dlclose(handle);
      return;
    }
    layer = table;
  });
  if (layer == nullptr) why = failure;
  return layer;
}

}  // namespace app
