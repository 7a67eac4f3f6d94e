#include "platform/web_engine.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void* EngineLibrary() {
  static void* const library = [] {
    // The engine's symbols are made visible to everything loaded later, as they would be had
    // the program been linked with it.
    void* handle = dlopen(BRENVO_WEB_ENGINE_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
      std::fprintf(stderr, "brenvo: cannot load the web engine %s: %s\n", BRENVO_WEB_ENGINE_LIBRARY,
                   dlerror());
      std::abort();
    }
    return handle;
  }();
  return library;
}

}  // namespace

void* WebEngineSymbol(const char* name) {
  void* symbol = dlsym(EngineLibrary(), name);
  if (!symbol) {
    std::fprintf(stderr, "brenvo: the web engine %s has no function %s\n",
                 BRENVO_WEB_ENGINE_LIBRARY, name);
    std::abort();
  }
  return symbol;
}

void StartLoadingWebEngine() {
  // Loading runs once: a call of the engine on another thread meanwhile waits for it to end.
  std::thread([] { EngineLibrary(); }).detach();
}
