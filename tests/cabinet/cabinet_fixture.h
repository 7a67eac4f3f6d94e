#pragma once

// Shared set-up of the workspace tests: the options record with its global page queue, the link
// manager, and a Library of Cabinets, Drawers and Sections whose links point at pages of the
// loopback server.

#include <memory>
#include <string>

#include "cabinet/web_options.h"
#include "library/base_object.h"
#include "library/book.h"
#include "library/library.h"
#include "library/link.h"
#include "library/page.h"
#include "support/loopback_server.h"

namespace cabinet_test {

// Options and link manager installed for the life of the object.
class Environment {
 public:
  Environment() {
    options.globalPageQueue.Create(nullptr);
    options.globalPageQueue.SetLimit(100);
    SetWebOptionsInstance(&options);
    SetLinkManager(&links);
  }
  ~Environment() {
    SetLinkManager(nullptr);
    SetWebOptionsInstance(nullptr);
  }
  CQV_WebOptions options;
  CQVO_LinkManager links;
};

// The warning of a Section that can open no Page-Tab because its locked ones fill the queue.
inline constexpr const char* kTooManyLockedPageTabsText =
    "It is not possible to create a new Page-Tab because the amount of locked Page-Tabs equals "
    "maximal count of allowed tabs!\nPlease remove manually some locked tabs or increase maximal "
    "tab count in Page-Tabs properties!";

// The page of Section (c, d, s): its title is "C<c>D<d>S<s>".
inline std::string SectionPath(int c, int d, int s) {
  return "/c" + std::to_string(c) + "d" + std::to_string(d) + "s" + std::to_string(s);
}
inline std::string SectionTitle(int c, int d, int s) {
  return "C" + std::to_string(c) + "D" + std::to_string(d) + "S" + std::to_string(s);
}

// A Library of `cabinets` x `drawers` x `sections`, each Section on its own loopback page.
inline std::string LibraryXml(brenvo_test::LoopbackServer& server, int cabinets, int drawers,
                              int sections) {
  std::string xml = "<LIBRARY>";
  for (int c = 0; c < cabinets; ++c) {
    xml += "<BOOK name=\"Cabinet " + std::to_string(c) + "\">";
    for (int d = 0; d < drawers; ++d) {
      xml += "<CHAPTER name=\"Drawer " + std::to_string(d) + "\">";
      for (int s = 0; s < sections; ++s) {
        std::string path = SectionPath(c, d, s);
        server.AddPage(path, "<html><head><title>" + SectionTitle(c, d, s) +
                                 "</title></head><body><a id=\"l\" href=\"/other\">x</a>"
                                 "</body></html>");
        xml += "<PAGE name=\"Section " + std::to_string(s) + "\"><LINK><PAGEURL>" +
               server.Url(path) + "</PAGEURL></LINK></PAGE>";
      }
      xml += "</CHAPTER>";
    }
    xml += "</BOOK>";
  }
  xml += "</LIBRARY>";
  server.AddPage("/other", "<html><head><title>Other</title></head><body>o</body></html>");
  return xml;
}

}  // namespace cabinet_test
