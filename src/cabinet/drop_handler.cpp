// What the cabinet controller does with drags and drops on the Page-Tab bar.

#include <glib.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "cabinet/cabinet_controller.h"
#include "platform/command_bars.h"
#include "platform/icons.h"
#include "platform/main_loop.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/tab_menus.h"

int CQV_CabinetController::DropEffectAt(const DragInfo& info, int* tab) const {
  *tab = -1;
  SectionRef holder = bar_holder_.lock();
  if (!bar_ || !holder || info.format == DropFormat::kNone) return kDropNone;
  const int hit = bar_->HitTestTab(info.x, info.y);
  if (hit >= 0 && hit < holder->PageTabCount()) *tab = hit;
  if (!info.ctrl && *tab >= 0) return kDropLink;
  return info.copy_allowed ? kDropCopy : kDropNone;
}

int CQV_CabinetController::OnDragEnter(const DragInfo& info, int* effect) {
  return OnDragOver(info, effect);
}

int CQV_CabinetController::OnDragLeave() { return 0; }

int CQV_CabinetController::OnDragOver(const DragInfo& info, int* effect) {
  int tab = -1;
  *effect = DropEffectAt(info, &tab);
  return 0;
}

std::string CQV_CabinetController::DragSourceAddress(Gtk::Widget* source) const {
  CQV_SectionPages* current = CurrentSectionPages();
  CQV_WEBView* view = current ? current->CurrentView() : nullptr;
  if (!source || !view) return {};
  if (source != view && !source->is_ancestor(*view)) return {};
  return current->CurrentAddress();
}

int CQV_CabinetController::OnDrop(const DragInfo& info, const DropData& data, int* effect) {
  *effect = kDropNone;
  int tab = -1;
  const int rule = DropEffectAt(info, &tab);
  SectionRef holder = bar_holder_.lock();
  if (rule == kDropNone || data.Empty() || !holder) return 0;
  const uint64_t entry = tab >= 0 ? holder->PageTabs()[tab]->id : 0;
  if (info.right_button) {
    // The menu opens once the drop is over: the source has been told of a copy by then, and
    // the choice, made later, decides what happens.
    *effect = kDropCopy;
    PostCall(lifeline_, [this, info, tab, entry, data] { ShowDropMenu(info, tab, entry, data); });
    return 0;
  }
  *effect = rule;
  RunDrop(rule, holder, entry, data);
  return 0;
}

void CQV_CabinetController::ShowDropMenu(const DragInfo& info, int tab, uint64_t entry,
                                         const DropData& data) {
  SectionRef holder = bar_holder_.lock();
  if (!holder || !bar_ || !bar_->widget()) return;
  auto menu = std::make_unique<Gtk::Menu>();
  std::weak_ptr<CQV_SectionPages> section = holder;
  const unsigned preferred = info.ctrl || tab < 0 ? ID_DROP_CREATE_NEW_TAB : ID_DROP_SHOW_IN_TAB;
  int position = 0;
  for (const MenuEntry& item_entry : DropMenuEntries()) {
    auto* item = Gtk::manage(new Gtk::MenuItem(ConvertMnemonic(item_entry.text), true));
    const unsigned id = item_entry.id;
    int effect = kDropNone;
    if (id == ID_DROP_CREATE_NEW_TAB) effect = kDropCopy;
    if (id == ID_DROP_SHOW_IN_TAB) effect = kDropLink;
    // The choice runs after the menu has gone, like any menu command.
    item->signal_activate().connect([this, effect, section, entry, data] {
      if (effect != kDropNone)
        PostCall(lifeline_,
                 [this, effect, section, entry, data] { RunDrop(effect, section, entry, data); });
    });
    menu->append(*item);
    item->show();
    if (id == preferred) menu->set_active(position);
    ++position;
  }
  Gtk::Widget& widget = *bar_->widget();
  drop_menu_ = std::move(menu);
  drop_menu_->attach_to_widget(widget);
  PopUpMenuAt(*drop_menu_, widget, info.x, info.y);
}

void CQV_CabinetController::RunDrop(int effect, const std::weak_ptr<CQV_SectionPages>& section,
                                    uint64_t entry, const DropData& data) {
  // The bar may have moved to another Section, or its Page-Tabs changed, since the drop: the
  // drop belongs to the Section it was made on, and to the Page-Tab it was made on.
  SectionRef holder = section.lock();
  if (!holder || holder != bar_holder_.lock() || data.Empty()) return;
  const std::string& target = data.path.empty() ? data.address : data.path;
  if (effect == kDropCopy) {
    const int index = holder->NewPageTab(-1, NewPageTabKind::kAddress, target);
    if (index < 0 || data.script.empty()) return;
    if (CQV_WEBView* view = holder->ViewAt(index))
      view->NavigateLink(data.address, data.script, {});
    return;
  }
  if (effect != kDropLink) return;
  int index = -1;
  if (entry == 0) {
    index = holder->CurrentIndex();
  } else {
    const PageTabList& pages = holder->PageTabs();
    for (int i = 0; i < static_cast<int>(pages.size()); ++i)
      if (pages[i]->id == entry) index = i;
  }
  if (index < 0 || index >= holder->PageTabCount()) return;
  PageTabRef shown = holder->PageTabs()[index];
  CQV_WEBView* view = shown->View();
  if (!view) return;
  view->NavigateLink(target, data.script, {});
  if (data.path.empty()) return;
  // A file shows its own name and icon, while it is still there and the Page-Tab may change.
  if (g_file_test(data.path.c_str(), G_FILE_TEST_EXISTS) && !shown->locked) {
    char* name = g_path_get_basename(data.path.c_str());
    const std::string title = name ? name : data.path;
    g_free(name);
    holder->SetPageInfo(view, title, data.path, GetShellFileIcon(data.path, true, ShellIconLookup::kItemFirst),
                        GetShellFileIcon(data.path, false, ShellIconLookup::kItemFirst));
  } else {
    holder->SetTitle(view, data.path);
  }
}
