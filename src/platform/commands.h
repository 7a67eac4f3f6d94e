#pragma once

// Command routing and update-UI.
//
// A command is a 16-bit id and its source: 0 a menu item or a toolbar button, 1 a key
// (accelerator), above 1 a notification of a control. Commands enter through Dispatch, which
// hands them to the head of the command chain that the main frame sets; each link passes what it
// does not take to the next. Control notifications belong to the control's own handler and are
// never passed down the chain.
//
// The states of buttons and menu items (enabled, checked, radio, text) are asked of the same
// chain with an update-UI object: for toolbar buttons and other bound widgets when the loop is
// idle, for menu items each time their menu opens.

#include <cstddef>
#include <string>

#include "res/command_ids.h"

namespace Gtk {
class Widget;
}

constexpr int kCommandFromMenu = 0;
constexpr int kCommandFromAccelerator = 1;

// Whether a command of this source goes down the command chain (menus and keys do, control
// notifications do not).
constexpr bool ReachesCommandChain(int source) { return source == 0 || source == 1; }

// The update-UI object: one request for the state of one command's button or menu item. The
// handler that answers sets what it knows; what it leaves untouched stays as it is.
class CCmdUI {
 public:
  enum class Item { kNone, kToolbarButton, kMenuItem, kButton };

  explicit CCmdUI(unsigned id) : m_nID(id & 0xFFFF) {}

  unsigned m_nID;

  void Enable(bool on = true);
  // 0 unchecked, 1 checked, 2 indeterminate.
  void SetCheck(int state = 1);
  // Checked with the radio mark (on) or unchecked.
  void SetRadio(bool on = true);
  // A label in the '&' mnemonic convention.
  void SetText(const std::string& text);

  // What the answer set.
  bool enable_changed() const { return enable_changed_; }
  bool enabled() const { return enabled_; }
  bool check_changed() const { return check_changed_; }
  int check() const { return check_; }
  bool radio_changed() const { return radio_changed_; }
  bool radio() const { return radio_; }
  bool text_changed() const { return text_changed_; }
  const std::string& text() const { return text_; }

  // The widget the request is for, and its state before the request. A request without an item
  // (kNone) asks only whether the command is enabled.
  Item item() const { return item_; }
  bool FromToolbar() const { return item_ == Item::kToolbarButton; }
  bool HasOwningBar() const { return item_ == Item::kToolbarButton || item_ == Item::kMenuItem; }
  bool ItemEnabled() const { return item_enabled_; }
  bool ItemIsCheckBox() const { return item_check_box_; }
  bool ItemChecked() const { return item_checked_; }
  void SetItemState(Item item, bool enabled, bool check_box, bool checked);

 private:
  bool enable_changed_ = false;
  bool enabled_ = true;
  bool check_changed_ = false;
  int check_ = 0;
  bool radio_changed_ = false;
  bool radio_ = false;
  bool text_changed_ = false;
  std::string text_;

  Item item_ = Item::kNone;
  bool item_enabled_ = true;
  bool item_check_box_ = false;
  bool item_checked_ = false;
};

// Answers a request with the command's state: enabled or not, and its check mark (0, 1 or 2).
// Returns true, for handlers that answer with it.
inline bool AnswerCommandUI(CCmdUI& ui, bool enabled, int check = 0) {
  ui.Enable(enabled);
  ui.SetCheck(check);
  return true;
}

// One row of a class's command table: a run of ids, from `first` to `last`, what running one of
// them does (true when the command was taken) and how its button or menu item shows (true when
// the row answered; a row may leave a request to whoever comes next by returning false, or by
// having no `update`). One table per class keeps each command's action beside its state.
template <class Owner>
struct CommandTableRow {
  unsigned first;
  unsigned last;
  bool (*run)(Owner& owner, unsigned id, int source);
  bool (*update)(Owner& owner, CCmdUI& ui);
};

// The first row of `rows` whose run of ids holds `id`, or null. Any row with `first` and `last`
// will do, so tables whose rows carry more than CommandTableRow are searched alike.
template <class Row, std::size_t N>
const Row* FindCommandRow(const Row (&rows)[N], unsigned id) {
  for (const Row& row : rows)
    if (InRange(id, row.first, row.last)) return &row;
  return nullptr;
}

// Row parts many tables share: a command that is taken with nothing to do, and a state that is
// answered and left as it is.
template <class Owner>
bool TakenAsItIs(Owner&, unsigned, int) {
  return true;
}
template <class Owner>
bool StateLeftAsItIs(Owner&, CCmdUI&) {
  return true;
}
// A command that is always enabled and shows no check mark.
template <class Owner>
bool EnabledUnchecked(Owner&, CCmdUI& ui) {
  return AnswerCommandUI(ui, true);
}

// A link of the command chain.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // True when the link took the command.
  virtual bool OnCommand(unsigned id, int source) = 0;
  // True when the link answered the request.
  virtual bool OnUpdateCommandUI(CCmdUI& ui) {
    (void)ui;
    return false;
  }
};

// The head of the chain (the main frame); null while there is none. The head clears itself
// before it goes.
void SetCommandChainHead(CommandTarget* head);
CommandTarget* CommandChainHead();

// A window of its own (a popup browser window) routes the commands of its menus, bars and keys
// to `target` instead of the chain's head; null ends that. The link ends with the window.
void SetWindowCommandTarget(Gtk::Widget& window, CommandTarget* target);
// The target of the window that `widget` lies in (a menu counts as part of the widget it is
// attached to), or the chain's head when that window has none.
CommandTarget* CommandTargetOf(Gtk::Widget* widget);
// Dispatch, to the target of the window that holds `widget`.
bool DispatchFrom(Gtk::Widget& widget, unsigned id, int source);

// Hands the command (its id cut to 16 bits) and its source to the head of the chain. Returns
// whether a link took it; false without a head. The states of bound widgets are brought up to
// date at the next idle moment.
bool Dispatch(unsigned id, int source);

// Asks the chain for the state of `ui`'s command. Returns whether a link answered.
bool UpdateCommandUI(CCmdUI& ui);

// Whether the chain leaves command `id` enabled (a request without an item).
bool IsCommandEnabled(unsigned id);
// The same, asked of `target` and the links after it rather than of the chain's head.
bool IsCommandEnabled(CommandTarget& target, unsigned id);

// Binds `widget` to command `id`: activating it (a click, or the activation of a menu item)
// dispatches (id, 0), and its state follows the chain's answers: enabled, checked (toggle tool
// buttons, check menu items, toggle buttons), radio (check menu items), text (tool buttons, menu
// items, buttons). Setting a state never dispatches the command, and activating a check menu
// item leaves its mark as it was: only the answers set it. Menu items are brought up to
// date whenever they are shown, so when their menu opens; other widgets also at every idle pass
// while they are on the screen. Binding again changes the id; the binding ends with the widget.
// A menu item that also holds a submenu opens it when pointed at, and runs its command only
// when it is clicked, or chosen with Enter: the open menus close first, as for any chosen item.
void BindCommand(Gtk::Widget& widget, unsigned id);
// Shows `check` (0, 1 or 2, as CCmdUI::SetCheck) on a toggle widget the way an update-UI answer
// does: setting it never runs the command. For programs that fill a menu with the state it shows.
void SetBoundCheck(Gtk::Widget& widget, int check);
// The command bound to `widget`, or 0.
unsigned BoundCommand(Gtk::Widget& widget);

// The idle pass: brings every bound widget that is on the screen, menu items excepted, up to
// date. Runs by itself when the loop is idle after input, commands, timers and posted calls.
void UpdateBoundCommands();
// Asks for an idle pass soon (for state changes that come from elsewhere, such as a page that
// finished loading).
void RequestCommandUIUpdate();
