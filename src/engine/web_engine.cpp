#include "engine/web_engine.h"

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
  // The engine's network library, as it starts, asks GLib's module loader for the program
  // itself. Were that to happen on the loading thread, which holds the system loader's lock for
  // the whole load, it would wait for GLib's module lock, while a module the toolkit loads on
  // this thread at that moment (a toolkit module, an input method, an image loader) holds
  // GLib's lock and waits for the system's: neither thread would ever go on. So the network
  // library, small beside the engine, loads here first; nothing else the engine brings takes
  // GLib's lock as it starts.
  if (!dlopen(BRENVO_WEB_ENGINE_NETWORK_LIBRARY, RTLD_NOW | RTLD_GLOBAL)) {
    std::fprintf(stderr, "brenvo: cannot load %s: %s\n", BRENVO_WEB_ENGINE_NETWORK_LIBRARY,
                 dlerror());
    std::abort();
  }
  // Loading runs once: a call of the engine on another thread meanwhile waits for it to end.
  std::thread([] { EngineLibrary(); }).detach();
}

std::string JsValueText(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}
