/*
 * Tests GetUrlSecurityZone, which writes an address's zone to an out parameter and returns whether
 * the text was an address at all. File addresses and absolute paths are the local machine;
 * loopback hosts and dotless host names are the intranet; the other cases, including private-range
 * and link-local hosts, are the internet.
 */
#include "platform/security_zone.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SecurityZone, ZonesOfAddresses) {
  struct Case {
    const char* address;
    unsigned zone;
  } cases[] = {
      {"file:///home/u/page.htm", URLZONE_LOCAL_MACHINE},
      {"FILE:///etc/hosts", URLZONE_LOCAL_MACHINE},
      {"/home/u/page.htm", URLZONE_LOCAL_MACHINE},
      {"http://localhost:8080/x", URLZONE_INTRANET},
      {"https://LocalHost/", URLZONE_INTRANET},
      {"http://127.0.0.1/", URLZONE_INTRANET},
      {"http://127.45.6.7:81/a", URLZONE_INTRANET},
      {"http://[::1]/", URLZONE_INTRANET},
      {"http://intranet/wiki", URLZONE_INTRANET},
      {"ftp://fileserver/pub", URLZONE_INTRANET},
      {"http://www.example.com/", URLZONE_INTERNET},
      {"https://example.com:443/path?q=1", URLZONE_INTERNET},
      {"http://192.168.1.10/", URLZONE_INTERNET},
      {"http://[fe80::1]/", URLZONE_INTERNET},
      {"http://localhost.example.com/", URLZONE_INTERNET},
      {"about:blank", URLZONE_INTERNET},
      {"mailto:someone@example.com", URLZONE_INTERNET},
  };
  for (const Case& c : cases) {
    unsigned zone = 99;
    ASSERT_TRUE(GetUrlSecurityZone(c.address, zone)) << c.address;
    EXPECT_EQ(zone, c.zone) << c.address;
  }
}

TEST(SecurityZone, TextThatIsNoAddressFails) {
  // These lack a scheme, close no bracket, or have an empty scheme.
  for (const char* text : {"", "www.example.com", "relative/path", "http://[::1/", "://nothing"}) {
    // A failed call must leave the out parameter as it was.
    unsigned zone = 42;
    EXPECT_FALSE(GetUrlSecurityZone(text, zone)) << text;
    EXPECT_EQ(zone, 42u) << text;
  }
  unsigned zone = 42;
  // A null pointer fails like the empty text.
  EXPECT_FALSE(GetUrlSecurityZone(nullptr, zone));
}

}  // namespace
