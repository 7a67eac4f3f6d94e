#include "cabinet/drop_target.h"

#include <gtkmm/widget.h>

namespace {

// The keys and buttons held now, as the pointer over `widget` reports them.
GdkModifierType PointerState(GtkWidget* widget) {
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (window && pointer) gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
  return mask;
}

}  // namespace

CQV_DropTarget::~CQV_DropTarget() { Revoke(); }

bool CQV_DropTarget::Register(Gtk::Widget* widget, CQV_TabDropHandler* handler) {
  if (!widget || !handler || widget_) return false;
  std::vector<GtkTargetEntry> targets;
  for (const char* name : kDropTargetNames)
    targets.push_back(GtkTargetEntry{const_cast<char*>(name), 0, 0});
  // No default handling: the bar decides the feedback and fetches the data itself.
  gtk_drag_dest_set(widget->gobj(), static_cast<GtkDestDefaults>(0), targets.data(),
                    static_cast<gint>(targets.size()),
                    static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_ASK));
  widget_ = widget;
  handler_ = handler;
  connections_.push_back(widget->signal_drag_motion().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
        return OnMotion(context->gobj(), x, y, time);
      },
      false));
  connections_.push_back(
      widget->signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::DragContext>& context,
                                                 guint time) { OnLeave(context->gobj(), time); },
                                          false));
  connections_.push_back(widget->signal_drag_drop().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
        return OnDrop(context->gobj(), x, y, time);
      },
      false));
  connections_.push_back(widget->signal_drag_data_received().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
             const Gtk::SelectionData& data, guint, guint time) {
        OnDataReceived(context->gobj(), x, y, const_cast<GtkSelectionData*>(data.gobj()), time);
      },
      false));
  return true;
}

void CQV_DropTarget::Revoke() {
  for (sigc::connection& connection : connections_) connection.disconnect();
  connections_.clear();
  if (widget_) gtk_drag_dest_unset(widget_->gobj());
  widget_ = nullptr;
  handler_ = nullptr;
  drag_ = nullptr;
  drop_pending_ = false;
  entered_ = false;
}

int CQV_DropTarget::Motion(const DragInfo& info) {
  if (!handler_) return kDropNone;
  int effect = kDropNone;
  if (!entered_) {
    // The first motion of a drag over the bar is its entry.
    entered_ = true;
    handler_->OnDragEnter(info, &effect);
    return effect;
  }
  handler_->OnDragOver(info, &effect);
  return effect;
}

void CQV_DropTarget::Leave() {
  entered_ = false;
  if (handler_) handler_->OnDragLeave();
}

int CQV_DropTarget::Deliver(const DragInfo& info, std::string_view target, std::string_view bytes) {
  entered_ = false;
  if (!handler_) return kDropNone;
  DropData data;
  const std::string source = info.source ? handler_->DragSourceAddress(info.source) : std::string();
  // Data that cannot be shown is still handed on, empty: the handler decides there is nothing
  // to do, as it would for a drop of a format it does not take.
  ReadDropData(DropFormatOfTarget(target), bytes, source, &data);
  int effect = kDropNone;
  handler_->OnDrop(info, data, &effect);
  return effect;
}

DragInfo CQV_DropTarget::ReadContext(GdkDragContext* context, int x, int y, bool at_drop) {
  DragInfo info;
  info.x = x;
  info.y = y;
  GtkWidget* widget = widget_->gobj();
  const GdkModifierType mask = PointerState(widget);
  info.ctrl = (mask & GDK_CONTROL_MASK) != 0;
  const GdkDragAction actions = gdk_drag_context_get_actions(context);
  info.copy_allowed = (actions & GDK_ACTION_COPY) != 0;
  if (!at_drop) {
    // The button is up by the time of the drop, so it is noted while the drag goes on.
    if (context != drag_)
      drag_right_button_ = (mask & GDK_BUTTON3_MASK) != 0 ||
                           gdk_drag_context_get_suggested_action(context) == GDK_ACTION_ASK;
  }
  info.right_button = drag_right_button_;
  GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target != GDK_NONE) {
    gchar* name = gdk_atom_name(target);
    info.format = DropFormatOfTarget(name ? name : "");
    g_free(name);
  }
  info.source = Glib::wrap(gtk_drag_get_source_widget(context));
  return info;
}

bool CQV_DropTarget::OnMotion(GdkDragContext* context, int x, int y, guint time) {
  const DragInfo info = ReadContext(context, x, y, false);
  if (context != drag_) {
    drag_ = context;
    entered_ = false;
  }
  const int effect = Motion(info);
  gdk_drag_status(context, static_cast<GdkDragAction>(effect), time);
  return true;
}

void CQV_DropTarget::OnLeave(GdkDragContext* context, guint) {
  // GTK leaves before it drops; the drag and its button are kept for the drop that may follow.
  if (context == drag_) Leave();
}

bool CQV_DropTarget::OnDrop(GdkDragContext* context, int x, int y, guint time) {
  pending_ = ReadContext(context, x, y, true);
  pending_.source = nullptr;
  GdkAtom target = gtk_drag_dest_find_target(widget_->gobj(), context, nullptr);
  if (target == GDK_NONE) {
    drag_ = nullptr;
    gtk_drag_finish(context, false, false, time);
    return true;
  }
  drop_pending_ = true;
  gtk_drag_get_data(widget_->gobj(), context, target, time);
  return true;
}

void CQV_DropTarget::OnDataReceived(GdkDragContext* context, int, int, GtkSelectionData* data,
                                    guint time) {
  if (!drop_pending_) return;
  drop_pending_ = false;
  DragInfo info = pending_;
  // The source is looked up again: it may have gone while the data was on its way.
  info.source = Glib::wrap(gtk_drag_get_source_widget(context));
  std::string target;
  if (gchar* name = gdk_atom_name(gtk_selection_data_get_target(data))) {
    target = name;
    g_free(name);
  }
  const guchar* bytes = gtk_selection_data_get_data(data);
  const gint length = gtk_selection_data_get_length(data);
  const std::string_view view =
      bytes && length > 0
          ? std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))
          : std::string_view();
  const int effect = Deliver(info, target, view);
  drag_ = nullptr;
  gtk_drag_finish(context, effect != kDropNone, false, time);
}
