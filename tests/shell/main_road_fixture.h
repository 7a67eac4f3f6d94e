#pragma once

// A fixture for driving the whole application along its main road: a Library of Cabinets,
// Drawers and Sections whose pages live on the loopback server, real clicks on the tab rows,
// the engine's web processes of this test process, and screenshots of the main window.

#include <cairo.h>
#include <gtk/gtk.h>

#include <set>
#include <string>

#include "app_test_fixture.h"
#include "browser/address_bar.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/ctrl_tab_ex.h"
#include "support/key_events.h"
#include "support/loopback_server.h"
#include "support/web_processes.h"

namespace brenvo_test {

// The page of Section (c, d, s) and its title "C<c>D<d>S<s>".
inline std::string RoadPath(int c, int d, int s) {
  return "/c" + std::to_string(c) + "d" + std::to_string(d) + "s" + std::to_string(s);
}
inline std::string RoadTitle(int c, int d, int s) {
  return "C" + std::to_string(c) + "D" + std::to_string(d) + "S" + std::to_string(s);
}

// Adds a page per Section to `server` and returns the Library text: `cabinets` Cabinets
// ("Cabinet <c>") of `drawers` Drawers ("Drawer <d>") of `sections` Sections ("Section <s>"),
// each with a caption equal to its name, which is what its tab shows.
// Every page is coloured by its Cabinet so that screenshots tell them apart, and the page
// "/other" is there for links.
inline std::string RoadLibraryXml(LoopbackServer& server, int cabinets, int drawers, int sections) {
  static const char* const kColours[] = {"#d8e8ff", "#ffe8c8"};
  std::string xml = "<LIBRARY>";
  for (int c = 0; c < cabinets; ++c) {
    const std::string cabinet = "Cabinet " + std::to_string(c);
    xml += "<BOOK name=\"" + cabinet + "\" caption=\"" + cabinet + "\">";
    for (int d = 0; d < drawers; ++d) {
      const std::string drawer = "Drawer " + std::to_string(d);
      xml += "<CHAPTER name=\"" + drawer + "\" caption=\"" + drawer + "\">";
      for (int s = 0; s < sections; ++s) {
        const std::string path = RoadPath(c, d, s);
        server.AddPage(path, "<html><head><title>" + RoadTitle(c, d, s) +
                                 "</title></head><body style=\"background:" + kColours[c % 2] +
                                 "\"><h1>" + RoadTitle(c, d, s) +
                                 "</h1><a href=\"/other\">other page</a></body></html>");
        const std::string name = "Section " + std::to_string(s);
        xml += "<PAGE name=\"" + name + "\" caption=\"" + name + "\"><LINK><PAGEURL>" +
               server.Url(path) + "</PAGEURL></LINK></PAGE>";
      }
      xml += "</CHAPTER>";
    }
    xml += "</BOOK>";
  }
  xml += "</LIBRARY>";
  server.AddPage("/other",
                 "<html><head><title>Other</title></head><body style=\"background:#e0ffe0\">"
                 "<h1>Other</h1></body></html>");
  return xml;
}

// The members of `a` that are not in `b`.
inline std::set<int> Without(const std::set<int>& a, const std::set<int>& b) {
  std::set<int> out;
  for (int id : a)
    if (!b.count(id)) out.insert(id);
  return out;
}

// Whether none of `ids` is among the live web processes.
inline bool AllEnded(const std::set<int>& ids) {
  const std::set<int> live = WebProcessIds();
  for (int id : ids)
    if (live.count(id)) return false;
  return true;
}

class MainRoadTest : public AppTest {
 protected:
  CQVO_Desktop& Desktop() const { return *app_->GetDesktop(); }
  CQV_CabinetController& Controller() const { return *Desktop().GetCabinetController(); }
  CCtrlTab2DEx& Tabs() const { return *Desktop().GetTabControl(); }
  std::string AddressText() const {
    return app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl().get_text();
  }

  // Starts the program on the Library file `library` and waits until its main window is on the
  // screen and the first Section's page view is made. Call it under ASSERT_NO_FATAL_FAILURE
  // where the test goes on after it.
  void StartOnLibrary(const std::string& library) {
    ASSERT_TRUE(Start({library}));
    ASSERT_TRUE(WaitUntil([&] { return app_->GetMainFrame()->get_mapped(); }));
    ASSERT_TRUE(WaitUntil([&] {
      CQV_SectionPages* pages = Controller().CurrentSectionPages();
      return pages && pages->CurrentView();
    }));
  }

  // Clicks tab `index` of a tab row the way the pointer does: a press and a release of the
  // first button in the middle of the tab, delivered to the row's own window.
  static void ClickTab(CCtrlTabEx& row, int index) {
    const Rect r = row.GetTabRect(index);
    GtkWidget* widget = GTK_WIDGET(row.widget()->gobj());
    ASSERT_TRUE(gtk_widget_get_realized(widget)) << "the tab row has no window yet";
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE})
      brenvo_test::SendPointerEvent(widget, type, (r.left + r.right) / 2.0,
                                    (r.top + r.bottom) / 2.0);
  }

  // Opens the tab-row menu over the Drawer tab `index` with the right mouse button.
  // The menu is opened again while another client of the display holds the pointer.
  bool OpenDrawerMenu(int index) {
    CCtrlTabEx& row = Tabs().DrawerRow();
    const Rect r = row.GetTabRect(index);
    GtkWidget* widget = GTK_WIDGET(row.widget()->gobj());
    return brenvo_test::OpenUntilShown(
        [&] {
          brenvo_test::SendPointerEvent(widget, GDK_BUTTON_PRESS, (r.left + r.right) / 2.0,
                                        (r.top + r.bottom) / 2.0, 3);
          brenvo_test::SendPointerEvent(widget, GDK_BUTTON_RELEASE, (r.left + r.right) / 2.0,
                                        (r.top + r.bottom) / 2.0, 3);
        },
        [&] { return Controller().TabRowMenu() && Controller().TabRowMenu()->get_mapped(); });
  }

  // The labels of a tab row, in order.
  static std::vector<std::string> Labels(const CCtrlTabEx& row) {
    std::vector<std::string> labels;
    for (int i = 0; i < row.GetTabsNum(); ++i) labels.push_back(row.GetTabLabel(i));
    return labels;
  }

  // Runs `script` in the page of `view` and returns its result as text ("" when it failed).
  static std::string Evaluate(CQV_WEBView& view, const std::string& script) {
    return EvaluateScript(*view.browser(), script);
  }

  // Presses F5 in the main window, as its user does, and waits until the current page has been
  // loaded again. False when it was not.
  bool ReloadWithF5() {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    CQV_WEBView* view = pages ? pages->CurrentView() : nullptr;
    if (!view) return false;
    const std::weak_ptr<const void> alive = view->Watch();
    // A mark in the page shows when a new document has replaced it; the view is busy from the
    // start of that load until it has ended.
    if (Evaluate(*view, "window.reloadMark = 'set'") != "set") return false;
    PutKeyPress(*app_->GetMainFrame(), GDK_KEY_F5);
    return WaitUntil([&] {
      return !alive.expired() && view->GetBusy() == 0 &&
             Evaluate(*view, "typeof window.reloadMark") == "undefined";
    });
  }

  // Draws the main window into an image and saves it as <name>.png in the folder named by
  // BRENVO_SCREENSHOT_DIR; does nothing when the variable is not set.
  void Snapshot(const std::string& name) {
    const char* dir = g_getenv("BRENVO_SCREENSHOT_DIR");
    if (!dir || !*dir || !app_ || !app_->GetMainFrame()) return;
    // The engine paints what it has loaded a little after the load ends.
    if (CQV_SectionPages* pages = Controller().CurrentSectionPages()) {
      if (CQV_WEBView* view = pages->CurrentView(); view && view->browser()) {
        EXPECT_TRUE(WaitForPageFrame(*view->browser()))
            << "the page never rendered for the picture " << name;
      }
    }
    SaveWindowPicture(GTK_WIDGET(app_->GetMainFrame()->gobj()), name);
  }

  // Draws a shown window into <name>.png in the folder named by BRENVO_SCREENSHOT_DIR.
  static void SaveWindowPicture(GtkWidget* window, const std::string& name) {
    const char* dir = g_getenv("BRENVO_SCREENSHOT_DIR");
    const int width = gtk_widget_get_allocated_width(window);
    const int height = gtk_widget_get_allocated_height(window);
    if (!dir || !*dir || width <= 1 || height <= 1) return;
    g_mkdir_with_parents(dir, 0755);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    const std::string path = std::string(dir) + "/" + name + ".png";
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
  }

  LoopbackServer server_;
};

}  // namespace brenvo_test
