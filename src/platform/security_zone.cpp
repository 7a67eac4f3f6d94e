/*
 * Sorts an address into a security zone: absolute paths and file: addresses are the local machine,
 * hosts that IsIntranetHost judges local are the intranet, and everything else is the Internet.
 */
#include "platform/security_zone.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstring>

namespace {

bool IsIntranetHost(const char* host) {
  if (!host || !*host) return false;
  if (g_ascii_strcasecmp(host, "localhost") == 0) return true;
  if (GInetAddress* address = g_inet_address_new_from_string(host)) {
    // An address literal is never a plain host name: only loopback addresses are local.
    bool loopback = g_inet_address_get_is_loopback(address);
    g_object_unref(address);
    return loopback;
  }
  // A bare name such as "printserver" counts as intranet; any dotted name does not.
  return std::strchr(host, '.') == nullptr;
}

}  // namespace

bool GetUrlSecurityZone(const char* address, unsigned& zone) {
  if (!address) return false;
  // Checked before parsing, because g_uri_parse rejects text without a scheme.
  if (address[0] == '/') {
    zone = URLZONE_LOCAL_MACHINE;
    return true;
  }
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  if (g_ascii_strcasecmp(g_uri_get_scheme(uri), "file") == 0) {
    zone = URLZONE_LOCAL_MACHINE;
  } else if (IsIntranetHost(g_uri_get_host(uri))) {
    zone = URLZONE_INTRANET;
  } else {
    zone = URLZONE_INTERNET;
  }
  g_uri_unref(uri);
  return true;
}
