#pragma once

// The Page-Tab bar as a drop target. CQV_DropTarget turns GTK's drag signals on the bar's widget
// into the four calls of a drop handler (the cabinet controller): it works out what the drag
// offers and which keys and button it is made with, fetches the data at the drop and hands it
// over read (drop_data.h). Pages keep the web engine's own drop handling; only the bar is
// registered here.

#include <gtk/gtk.h>
#include <sigc++/connection.h>

#include <string>
#include <string_view>
#include <vector>

#include "cabinet/drop_data.h"

namespace Gtk {
class Widget;
}

// Drop effects, as GDK's actions.
enum DropEffect : int {
  kDropNone = 0,
  kDropCopy = GDK_ACTION_COPY,  // a new Page-Tab shows the drop
  kDropLink = GDK_ACTION_LINK,  // the Page-Tab under the point shows it
};

// One moment of a drag over the bar, as the handler sees it.
struct DragInfo {
  int x = 0;  // the point in the bar's coordinates
  int y = 0;
  bool ctrl = false;          // Ctrl is held
  bool right_button = false;  // the drag is made with the right button (or asks what to do)
  bool copy_allowed = true;   // the source lets the data be copied
  DropFormat format = DropFormat::kNone;  // the best format the drag offers
  // The widget the drag started in when it started in this program, else null. Valid only
  // during the call it is given to.
  Gtk::Widget* source = nullptr;
};

class CQV_TabDropHandler {
 public:
  virtual ~CQV_TabDropHandler() = default;
  // A drag came over the bar; `effect` gets the feedback to show. The results are 0.
  virtual int OnDragEnter(const DragInfo& info, int* effect) = 0;
  virtual int OnDragLeave() = 0;
  virtual int OnDragOver(const DragInfo& info, int* effect) = 0;
  // The drop, with its data read; `effect` gets what was done (copy when a menu is to ask).
  virtual int OnDrop(const DragInfo& info, const DropData& data, int* effect) = 0;
  // The address of the page `source` belongs to when it is this program's current page; a
  // script link dragged from anywhere else is refused.
  virtual std::string DragSourceAddress(Gtk::Widget* source) const = 0;
};

class CQV_DropTarget {
 public:
  CQV_DropTarget() = default;
  ~CQV_DropTarget();
  CQV_DropTarget(const CQV_DropTarget&) = delete;
  CQV_DropTarget& operator=(const CQV_DropTarget&) = delete;

  // Makes `widget` a drop target for the bar's formats and sends its drags to `handler`. False
  // when either is missing or a target is registered already.
  bool Register(Gtk::Widget* widget, CQV_TabDropHandler* handler);
  // Stops taking drops; the widget is left as it was before Register.
  void Revoke();
  bool IsRegistered() const { return widget_ != nullptr; }

  // What the GTK signals come down to once their context has been read: the motion gives the
  // feedback (entering first when this is a new drag); a drop of `bytes` in the format of
  // `target` gives the effect of the drop. The data is read here, with the drag's source page.
  int Motion(const DragInfo& info);
  void Leave();
  int Deliver(const DragInfo& info, std::string_view target, std::string_view bytes);

 private:
  DragInfo ReadContext(GdkDragContext* context, int x, int y, bool at_drop);
  bool OnMotion(GdkDragContext* context, int x, int y, guint time);
  void OnLeave(GdkDragContext* context, guint time);
  bool OnDrop(GdkDragContext* context, int x, int y, guint time);
  void OnDataReceived(GdkDragContext* context, int x, int y, GtkSelectionData* data, guint time);

  Gtk::Widget* widget_ = nullptr;
  CQV_TabDropHandler* handler_ = nullptr;
  std::vector<sigc::connection> connections_;
  // The drag now over the bar (not owned; compared only) and what it was begun with: GTK
  // reports the leave before the drop, and by the drop the button is up.
  GdkDragContext* drag_ = nullptr;
  bool drag_right_button_ = false;
  bool entered_ = false;
  // The drop waiting for its data.
  bool drop_pending_ = false;
  DragInfo pending_;
};
