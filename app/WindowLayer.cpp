#include "WindowLayer.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string_view>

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
    if (table == nullptr || table->version != kWindowLayerVersion || !table->open || !table->savePng ||
        !table->decodeAhead) {
      failure = "cannot load the window layer: " + file.string() + " does not belong to this binary";
      dlclose(handle);
      return;
    }
    layer = table;
  });
  if (layer == nullptr) why = failure;
  return layer;
}

void PreloadWindowLibraries(const std::filesystem::path& assetsDir) {
  std::string why;
  const WindowLayer* layer = LoadWindowLayer(why);  // a failure is the main thread's to report
  if (layer == nullptr) return;
  // Decoded beside the loading below and SDL's video start, for the first layout.
  layer->decodeAhead(assetsDir);
  // The names SDL and the GL dispatch library open (RTLD_NOW as SDL opens libGL).
  void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (gl == nullptr) return;
  if (dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL) == nullptr) return;
  // Mesa's driver file, most of the time spent: one file under every driver's name, so the
  // software one serves whichever the GLX library picks. Looked for where Mesa looks: the
  // folder named by LIBGL_DRIVERS_PATH, else "dri" beside libGL.
  std::filesystem::path folder;
  if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH"); paths != nullptr && *paths != '\0') {
    const std::string_view all(paths);
    folder = std::string(all.substr(0, all.find(':')));
  } else {
    link_map* map = nullptr;
    if (dlinfo(gl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return;
    folder = std::filesystem::path(map->l_name).parent_path() / "dri";
  }
  const std::filesystem::path driver = folder / "swrast_dri.so";
  std::error_code ec;
  if (std::filesystem::is_regular_file(driver, ec)) dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace app
