/*
 * Wraps the bundle's C register function in std::call_once so it runs once.
 */
#include "res/resources.h"

#include <gio/gio.h>

#include <mutex>

extern "C" void brenvo_bundle_register_resource(void);

void EnsureResourcesRegistered() {
  static std::once_flag once;
  std::call_once(once, [] { brenvo_bundle_register_resource(); });
}
