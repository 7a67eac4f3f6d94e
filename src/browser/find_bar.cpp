#include "browser/find_bar.h"

#include <gdk/gdkkeysyms.h>

#include "browser/html_view.h"

namespace {

// The toolkit shows a popover inside a window of its own that it keeps in the top-level window
// and registers with it. When the popover leaves a top-level window that stays realized (its
// page is closed or moved while the window lives on), the toolkit destroys that window without
// taking it off the top-level window's list, whose entry is then never freed. The popover is
// unrealized before it leaves, while its parent is still the top-level window: the entry is
// taken off here then, unless the top-level window, itself unrealizing, has done so already.
void TakeHolderOffTopLevel(GtkWidget* popover) {
  GtkWidget* top = gtk_widget_get_parent(popover);
  if (!top || !GTK_IS_WINDOW(top) || !gtk_widget_get_realized(top)) return;
  GdkWindow* holder = gtk_widget_get_parent_window(popover);
  if (!holder) return;
  gpointer registered_to = nullptr;
  gdk_window_get_user_data(holder, &registered_to);
  if (registered_to == top) gtk_widget_unregister_window(top, holder);
}

}  // namespace

CQV_FindBar::CQV_FindBar(CQVH_HTMLView& view) : view_(view) {
  // Runs ahead of the toolkit's own unrealizing, and needs nothing of this object.
  g_signal_connect(
      gobj(), "unrealize",
      G_CALLBACK(+[](GtkWidget* popover, gpointer) { TakeHolderOffTopLevel(popover); }), nullptr);
  set_relative_to(view);
  set_modal(false);
  set_position(Gtk::POS_BOTTOM);
  set_name("find-bar");

  entry_.set_width_chars(24);
  entry_.set_placeholder_text("Text to find");
  previous_.set_image_from_icon_name("go-up-symbolic", Gtk::ICON_SIZE_BUTTON);
  previous_.set_tooltip_text("Previous match (Shift+Enter)");
  previous_.set_relief(Gtk::RELIEF_NONE);
  next_.set_image_from_icon_name("go-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  next_.set_tooltip_text("Next match (Enter)");
  next_.set_relief(Gtk::RELIEF_NONE);
  close_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  close_.set_tooltip_text("Close the find bar (Esc)");
  close_.set_relief(Gtk::RELIEF_NONE);
  status_.set_width_chars(9);
  status_.set_xalign(0);

  box_.set_border_width(4);
  box_.pack_start(label_, Gtk::PACK_SHRINK);
  box_.pack_start(entry_, Gtk::PACK_SHRINK);
  box_.pack_start(previous_, Gtk::PACK_SHRINK);
  box_.pack_start(next_, Gtk::PACK_SHRINK);
  box_.pack_start(match_case_, Gtk::PACK_SHRINK);
  box_.pack_start(status_, Gtk::PACK_SHRINK);
  box_.pack_start(close_, Gtk::PACK_SHRINK);
  add(box_);
  box_.show_all();

  entry_.signal_changed().connect([this] {
    if (entry_.get_text().empty()) {
      searched_.clear();
      last_result_ = -1;
      status_.set_text("");
      if (view_.browser()) view_.browser()->FindFinish();
      return;
    }
    Search(false, false);
  });
  entry_.signal_key_press_event().connect(sigc::mem_fun(*this, &CQV_FindBar::OnKey), false);
  signal_key_press_event().connect(sigc::mem_fun(*this, &CQV_FindBar::OnKey), false);
  entry_.signal_activate().connect([this] { FindNext(false); });
  next_.signal_clicked().connect([this] { FindNext(false); });
  previous_.signal_clicked().connect([this] { FindNext(true); });
  match_case_.signal_toggled().connect([this] {
    if (!entry_.get_text().empty()) Search(false, false);
  });
  close_.signal_clicked().connect([this] { Close(); });
  // A click on the page does not close the bar (it is not modal); hiding it by other means ends
  // the search all the same.
  signal_closed().connect([this] {
    if (view_.browser()) view_.browser()->FindFinish();
  });
}

void CQV_FindBar::PlaceOverPage() {
  // Points at the top edge of the page, near its right end, so the bar hangs down over the page
  // where it hides the least of it.
  const int width = view_.get_allocated_width();
  Gdk::Rectangle spot(std::max(0, width - 200), 0, 1, 1);
  set_pointing_to(spot);
}

void CQV_FindBar::Open() {
  PlaceOverPage();
  show();
  entry_.grab_focus();
  entry_.select_region(0, -1);
}

void CQV_FindBar::Close() {
  if (view_.browser()) view_.browser()->FindFinish();
  searched_.clear();
  popdown();
  hide();
  view_.grab_focus();
}

bool CQV_FindBar::OnKey(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Escape:
      Close();
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      FindNext((event->state & GDK_SHIFT_MASK) != 0);
      return true;
    default:
      return false;
  }
}

void CQV_FindBar::FindNext(bool backwards) {
  if (entry_.get_text().empty()) return;
  const bool same = searched_ == entry_.get_text() && searched_case_ == match_case_.get_active();
  Search(backwards, same);
}

void CQV_FindBar::Search(bool backwards, bool again) {
  WebBrowser* browser = view_.browser();
  if (!browser) return;
  std::weak_ptr<const void> alive = alive_;
  auto done = [this, alive](bool found) {
    if (alive.expired()) return;
    ShowResult(found);
  };
  last_result_ = -1;
  if (again) {
    browser->FindNext(backwards, done);
    return;
  }
  searched_ = entry_.get_text();
  searched_case_ = match_case_.get_active();
  browser->Find(searched_, backwards, done, searched_case_);
}

void CQV_FindBar::ShowResult(bool found) {
  last_result_ = found ? 1 : 0;
  ++answers_;
  status_.set_text(found ? "" : "Not found");
  auto context = entry_.get_style_context();
  if (found) {
    context->remove_class("error");
  } else {
    context->add_class("error");
  }
}
