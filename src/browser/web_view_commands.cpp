// The browser commands of the Page-Tab view and their update-UI states.

#include <fcntl.h>
#include <glib.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "browser/add_favorite_dialog.h"
#include "browser/find_bar.h"
#include "browser/open_url_dialog.h"
#include "browser/page_tab_view.h"
#include "platform/command_bars.h"
#include "platform/dialogs.h"
#include "platform/favorites.h"
#include "platform/file_io.h"
#include "platform/mail.h"
#include "platform/string_table.h"
#include "platform/text_helpers.h"
#include "res/command_ids.h"
#include "res/string_ids.h"

namespace {

constexpr int kZoomMin = 10;
constexpr int kZoomMax = 1000;
// The most characters of a page title shown in a history menu.
constexpr long kMaxMenuTitleChars = 80;

std::function<void(const std::string&)>& FavoriteAddedListener() {
  static std::function<void(const std::string&)> listener;
  return listener;
}

bool IsBlankAddress(const std::string& url) { return url.empty() || url == "about:blank"; }

// The zoom of each of the zoom commands, from ID_WEB_ZOOM_25 on.
constexpr int kZoomPercents[] = {25, 50, 100, 150, 200};

int ZoomPercentOf(unsigned id) { return kZoomPercents[id - ID_WEB_ZOOM_25]; }

// A row part shared by several of the view's commands: enabled while the view shows a page.

bool EnabledWithPage(CQV_WEBView& view, CCmdUI& ui) {
  return AnswerCommandUI(ui, !IsBlankAddress(view.browser()->LocationURL()));
}

// A menu label of outside text: valid UTF-8, at most kMaxMenuTitleChars characters.
std::string MenuTitle(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string label = valid;
  g_free(valid);
  if (g_utf8_strlen(label.c_str(), -1) > kMaxMenuTitleChars) {
    const char* end = g_utf8_offset_to_pointer(label.c_str(), kMaxMenuTitleChars - 1);
    label.resize(static_cast<std::size_t>(end - label.c_str()));
    label += "\u2026";
  }
  return label;
}

// A menu item for outside text: the label is taken as it is, with no mnemonic.
Gtk::MenuItem* AppendPlainItem(Gtk::Menu& menu, unsigned id, const std::string& text,
                               bool check_item) {
  Gtk::MenuItem* item = AppendCommandItem(menu, id, "", check_item);
  item->set_use_underline(false);
  item->set_label(text);
  return item;
}

struct NumberedEntry {
  unsigned id = 0;  // The command id given to the entry; 0 for a submenu.
  const EncodingMenuItem* item = nullptr;
  std::vector<NumberedEntry> submenu;
};

std::size_t CountCommands(const std::vector<EncodingMenuItem>& items) {
  std::size_t count = 0;
  for (const EncodingMenuItem& item : items) {
    if (!item.submenu.empty()) {
      count += CountCommands(item.submenu);
    } else if (item.id != 0) {
      ++count;
    }
  }
  return count;
}

// Numbers the command entries from the last to the first, each submenu where it stands, with
// ids from first_id + 1 on; each entry's browser id goes to its position in `ids`.
std::vector<NumberedEntry> Renumber(const std::vector<EncodingMenuItem>& items, unsigned first_id,
                                    std::size_t limit, std::vector<unsigned>& ids) {
  std::vector<NumberedEntry> numbered(items.size());
  for (std::size_t i = items.size(); i-- > 0;) {
    const EncodingMenuItem& item = items[i];
    numbered[i].item = &item;
    if (!item.submenu.empty()) {
      numbered[i].submenu = Renumber(item.submenu, first_id, limit, ids);
    } else if (item.id != 0 && ids.size() < limit) {
      ids.push_back(item.id);
      numbered[i].id = first_id + static_cast<unsigned>(ids.size());
    }
  }
  return numbered;
}

void AppendEncodingItems(Gtk::Menu& menu, const std::vector<NumberedEntry>& entries) {
  for (const NumberedEntry& entry : entries) {
    if (!entry.item->submenu.empty()) {
      auto* item = Gtk::manage(new Gtk::MenuItem(entry.item->label));
      auto* submenu = Gtk::manage(new Gtk::Menu);
      AppendEncodingItems(*submenu, entry.submenu);
      item->set_submenu(*submenu);
      menu.append(*item);
      item->show();
    } else if (entry.id != 0) {
      AppendPlainItem(menu, entry.id, entry.item->label, true);
    } else if (entry.item->label.empty()) {
      AppendSeparator(menu);
    }
  }
}

}  // namespace

void CQV_WEBView::SetFavoriteAddedListener(std::function<void(const std::string&)> listener) {
  FavoriteAddedListener() = std::move(listener);
}

Gtk::Window* CQV_WEBView::TopWindow() {
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  return top && top->get_is_toplevel() ? top : nullptr;
}

CQV_FindBar& CQV_WEBView::FindBar() {
  if (!find_bar_) find_bar_ = std::make_unique<CQV_FindBar>(*this);
  return *find_bar_;
}

void CQV_WEBView::StepZoom(int step) {
  // Zoom steps add up even while an earlier step is still being applied to the page.
  int from = zoom_asked_ > 0 ? zoom_asked_ : Zoom;
  if (from <= 0) from = Zoom = 100;
  ApplyZoom(std::clamp(from + step, kZoomMin, kZoomMax));
}

// The browser commands that run one of the browser's own commands: the browser says whether
// it can, for the page it shows now.
template <int command>
bool CQV_WEBView::RunExecCommand(CQV_WEBView& view, unsigned, int) {
  ExecWB(*view.browser(), command, 0, view.TopWindow() ? view.TopWindow()->gobj() : nullptr);
  return true;
}

template <int command>
bool CQV_WEBView::UpdateExecCommand(CQV_WEBView& view, CCmdUI& ui) {
  ui.Enable(QueryStatusWB(*view.browser(), command));
  return true;
}

// The view's commands. A command runs only while the view has a browser and is not closing; a
// state is answered while it has a browser. Where a row sets only whether the command is
// enabled, its button or menu item is no check box.
const CQV_WEBView::CommandRow CQV_WEBView::kCommandTable[] = {
    {ID_HISTORY_ENTRY_FIRST, ID_HISTORY_ENTRY_LAST,
     [](CQV_WEBView& v, unsigned id, int) {
       const int steps = static_cast<int>(id - (ID_HISTORY_ENTRY_FIRST - 1));
       v.HistoryGo(v.BackListShown ? -steps : steps);
       return true;
     },
     [](CQV_WEBView& v, CCmdUI& ui) {
       const std::size_t steps = ui.m_nID - (ID_HISTORY_ENTRY_FIRST - 1);
       std::vector<std::string> titles;
       v.GetTravelList(v.BackListShown ? 1 : 2, &titles);
       return AnswerCommandUI(ui, steps <= titles.size());
     }},
    {ID_ENCODING_FIRST, ID_ENCODING_LAST,
     [](CQV_WEBView& v, unsigned id, int) {
       const std::size_t k = id - ID_ENCODING_FIRST;
       if (k >= 1 && k <= v.EncodingIds.size()) v.ExecuteEncoding(v.EncodingIds[k - 1]);
       return true;
     },
     [](CQV_WEBView& v, CCmdUI& ui) {
       const std::size_t k = ui.m_nID - ID_ENCODING_FIRST;
       if (k < 1 || k > v.EncodingIds.size()) return false;
       const unsigned browser_id = v.EncodingIds[k - 1];
       if (browser_id == kEncodingAutoSelect) return AnswerCommandUI(ui, true, IsAutoDetectOn());
       unsigned state = 0;
       if (!v.LookupEncodingState(browser_id, &state)) return false;
       ui.SetRadio((state & kMenuStateChecked) != 0);
       ui.Enable((state & (kMenuStateGrayed | kMenuStateDisabled)) == 0);
       return true;
     }},
    {ID_WEB_TEXT_SIZE_FIRST, ID_WEB_TEXT_SIZE_LAST,
     [](CQV_WEBView& v, unsigned id, int) {
       v.SetTextSize(static_cast<int>(id - ID_WEB_TEXT_SIZE_FIRST));
       return true;
     },
     [](CQV_WEBView& v, CCmdUI& ui) {
       return AnswerCommandUI(ui, true,
                              v.TextSize == static_cast<int>(ui.m_nID - ID_WEB_TEXT_SIZE_FIRST));
     }},
    // A page that shows nothing has nothing to zoom; the mark shows the page's zoom.
    {ID_WEB_ZOOM_25, ID_WEB_ZOOM_200,
     [](CQV_WEBView& v, unsigned id, int) {
       v.ApplyZoom(ZoomPercentOf(id));
       return true;
     },
     [](CQV_WEBView& v, CCmdUI& ui) {
       return AnswerCommandUI(ui, !IsBlankAddress(v.browser()->LocationURL()),
                              (v.Zoom > 0 ? v.Zoom : 100) == ZoomPercentOf(ui.m_nID));
     }},
    {ID_WEB_ZOOM_IN, ID_WEB_ZOOM_OUT,
     [](CQV_WEBView& v, unsigned id, int) {
       v.StepZoom(id == ID_WEB_ZOOM_IN ? 10 : -10);
       return true;
     },
     [](CQV_WEBView& v, CCmdUI& ui) {
       return AnswerCommandUI(ui, !IsBlankAddress(v.browser()->LocationURL()));
     }},
    {ID_WEB_PRINT, ID_WEB_PRINT, RunExecCommand<OLECMDID_PRINT>, UpdateExecCommand<OLECMDID_PRINT>},
    {ID_WEB_SAVE_AS, ID_WEB_SAVE_AS, RunExecCommand<OLECMDID_SAVEAS>,
     UpdateExecCommand<OLECMDID_SAVEAS>},
    {ID_WEB_PAGE_SETUP, ID_WEB_PAGE_SETUP, RunExecCommand<OLECMDID_PAGESETUP>,
     UpdateExecCommand<OLECMDID_PAGESETUP>},
    {ID_WEB_PRINT_PREVIEW, ID_WEB_PRINT_PREVIEW, RunExecCommand<OLECMDID_PRINTPREVIEW>,
     UpdateExecCommand<OLECMDID_PRINTPREVIEW>},
    {ID_WEB_PAGE_PROPERTIES, ID_WEB_PAGE_PROPERTIES, RunExecCommand<OLECMDID_PROPERTIES>,
     UpdateExecCommand<OLECMDID_PROPERTIES>},
    {ID_WEB_SELECT_ALL, ID_WEB_SELECT_ALL, RunExecCommand<OLECMDID_SELECTALL>,
     UpdateExecCommand<OLECMDID_SELECTALL>},
    {ID_WEB_CUT, ID_WEB_CUT, RunExecCommand<OLECMDID_CUT>, UpdateExecCommand<OLECMDID_CUT>},
    {ID_WEB_COPY, ID_WEB_COPY, RunExecCommand<OLECMDID_COPY>, UpdateExecCommand<OLECMDID_COPY>},
    {ID_WEB_PASTE, ID_WEB_PASTE, RunExecCommand<OLECMDID_PASTE>, UpdateExecCommand<OLECMDID_PASTE>},
    {ID_WEB_UNDO, ID_WEB_UNDO, RunExecCommand<OLECMDID_UNDO>, UpdateExecCommand<OLECMDID_UNDO>},
    {ID_WEB_REDO, ID_WEB_REDO, RunExecCommand<OLECMDID_REDO>, UpdateExecCommand<OLECMDID_REDO>},
    {ID_WEB_CLEAR_SELECTION, ID_WEB_CLEAR_SELECTION, RunExecCommand<OLECMDID_CLEARSELECTION>,
     UpdateExecCommand<OLECMDID_CLEARSELECTION>},
    // Back and Forward are taken only where there is somewhere to go.
    {ID_WEB_BACK, ID_WEB_FORWARD,
     [](CQV_WEBView& v, unsigned id, int) {
       const bool back = id == ID_WEB_BACK;
       if (!(back ? v.CanGoBack : v.CanGoForward)) return false;
       if (back)
         v.browser()->GoBack();
       else
         v.browser()->GoForward();
       return true;
     },
     [](CQV_WEBView& v, CCmdUI& ui) {
       ui.Enable(ui.m_nID == ID_WEB_BACK ? v.CanGoBack : v.CanGoForward);
       return true;
     }},
    // Only a page that is loading can be stopped.
    {ID_WEB_STOP, ID_WEB_STOP,
     [](CQV_WEBView& v, unsigned, int) {
       v.browser()->Stop();
       return true;
     },
     [](CQV_WEBView& v, CCmdUI& ui) { return AnswerCommandUI(ui, v.browser()->IsLoading()); }},
    {ID_WEB_REFRESH, ID_WEB_REFRESH,
     [](CQV_WEBView& v, unsigned, int) {
       v.browser()->Refresh();
       return true;
     },
     [](CQV_WEBView& v, CCmdUI& ui) { return AnswerCommandUI(ui, v.CanRefresh); }},
    {ID_WEB_HOME, ID_WEB_HOME,
     [](CQV_WEBView& v, unsigned, int) {
       if (!v.HomeUrl.empty()) {
         v.NavigateLink(v.HomeUrl, v.HomeScript, v.HomeFrames);
       } else {
         v.browser()->GoHome();
       }
       return true;
     },
     EnabledUnchecked<CQV_WEBView>},
    {ID_WEB_SEARCH, ID_WEB_SEARCH,
     [](CQV_WEBView& v, unsigned, int) {
       v.browser()->GoSearch();
       return true;
     },
     EnabledUnchecked<CQV_WEBView>},
    // The two menu buttons act through their menus.
    {ID_WEB_TEXT_SIZE_BUTTON, ID_WEB_TEXT_SIZE_BUTTON, TakenAsItIs<CQV_WEBView>, EnabledUnchecked<CQV_WEBView>},
    {ID_WEB_ZOOM_BUTTON, ID_WEB_ZOOM_BUTTON, TakenAsItIs<CQV_WEBView>, EnabledUnchecked<CQV_WEBView>},
    // The program has no page information to show: the item is greyed rather than offered to do
    // nothing.
    {ID_WEB_PAGE_INFO, ID_WEB_PAGE_INFO, TakenAsItIs<CQV_WEBView>,
     [](CQV_WEBView&, CCmdUI& ui) {
       ui.Enable(false);
       return true;
     }},
    {ID_WEB_INTERNET_PROPERTIES, ID_WEB_INTERNET_PROPERTIES,
     [](CQV_WEBView& v, unsigned, int) {
       ShowInternetOptions(v.TopWindow() ? v.TopWindow()->gobj() : nullptr);
       return true;
     },
     EnabledUnchecked<CQV_WEBView>},
    {ID_WEB_ADD_FAVORITE, ID_WEB_ADD_FAVORITE,
     [](CQV_WEBView& v, unsigned, int) {
       v.AddToFavorites();
       return true;
     },
     EnabledUnchecked<CQV_WEBView>},
    {ID_WEB_ORGANIZE_FAVORITES, ID_WEB_ORGANIZE_FAVORITES,
     [](CQV_WEBView&, unsigned, int) {
       OrganizeFavorites();
       return true;
     },
     EnabledUnchecked<CQV_WEBView>},
    {ID_WEB_FIND, ID_WEB_FIND,
     [](CQV_WEBView& v, unsigned, int) {
       v.FindBar().Open();
       return true;
     },
     [](CQV_WEBView&, CCmdUI& ui) {
       ui.Enable(true);
       return true;
     }},
    // View source follows Save As: both need the page's bytes.
    {ID_WEB_VIEW_SOURCE, ID_WEB_VIEW_SOURCE,
     [](CQV_WEBView& v, unsigned, int) {
       return ShowPageSource(*v.browser(), v.TopWindow() ? v.TopWindow()->gobj() : nullptr);
     },
     UpdateExecCommand<OLECMDID_SAVEAS>},
    {ID_WEB_SEND_PAGE, ID_WEB_SEND_PAGE,
     [](CQV_WEBView& v, unsigned, int) {
       v.SendPageByMail();
       return true;
     },
     EnabledWithPage},
    {ID_WEB_SEND_LINK, ID_WEB_SEND_LINK,
     [](CQV_WEBView& v, unsigned, int) {
       v.SendLinkByMail();
       return true;
     },
     EnabledWithPage},
    {ID_WEB_OPEN, ID_WEB_OPEN,
     [](CQV_WEBView& v, unsigned, int) {
       std::weak_ptr<const void> alive = v.Watch();
       CQV_OpenURLDlg dialog(v.TopWindow());
       if (dialog.DoModal() == IDOK && !alive.expired() && !v.Closed && !dialog.m_strURL.empty())
         v.Navigate2(dialog.m_strURL);
       return true;
     },
     EnabledUnchecked<CQV_WEBView>},
};

bool CQV_WEBView::OnViewCommand(unsigned id) {
  if (!browser() || Closed) return false;
  const CommandRow* row = FindCommandRow(kCommandTable, id);
  return row && row->run(*this, id, kCommandFromMenu);
}

bool CQV_WEBView::OnUpdateCommandUI(CCmdUI& ui) { return OnUpdateViewCommand(ui); }

bool CQV_WEBView::OnUpdateViewCommand(CCmdUI& ui) {
  if (!browser()) return false;
  const CommandRow* row = FindCommandRow(kCommandTable, ui.m_nID);
  return row && row->update(*this, ui);
}

void CQV_WEBView::SetTextSize(int size) {
  if (size == TextSize || size < 0 || size > 4) return;
  TextSize = size;
  if (browser()) ExecWB(*browser(), OLECMDID_ZOOM, size);
}

void CQV_WEBView::FillEncodingMenu(Gtk::Menu& menu, unsigned first_id) {
  ClearMenu(menu);
  std::vector<EncodingMenuItem> items = GetEncodingMenu();
  EncodingIds.clear();
  const std::size_t limit = ID_ENCODING_LAST - first_id;
  EncodingIds.reserve(std::min(CountCommands(items), limit));
  std::vector<NumberedEntry> numbered = Renumber(items, first_id, limit, EncodingIds);
  AppendEncodingItems(menu, numbered);
  if (items.empty()) {
    Gtk::MenuItem* empty = AppendPlainItem(menu, 1, LoadString(IDS_EMPTY), false);
    empty->set_sensitive(false);
  }
}

void CQV_WEBView::FillHistoryMenu(Gtk::Menu& menu, bool back) {
  ClearMenu(menu);
  std::vector<std::string> titles;
  if (!GetTravelList(back ? 1 : 2, &titles) || titles.empty()) return;
  BackListShown = back;
  // The nearest entries only, so that the ids stay within the history range.
  if (titles.size() > kMaxHistoryMenuEntries) titles.resize(kMaxHistoryMenuEntries);
  unsigned id = ID_HISTORY_ENTRY_FIRST;
  for (const std::string& title : titles) AppendPlainItem(menu, id++, MenuTitle(title), false);
}

void CQV_WEBView::AddToFavorites() {
  WebBrowser* web = browser();
  if (!web) return;
  std::string url = web->LocationURL();
  if (url.empty()) return;
  std::string title = GetPageTitle();
  std::replace(title.begin(), title.end(), ':', '_');
  std::string folder = DefaultFavoritesFolder();
  GetFavoritesFolder(folder);
  std::weak_ptr<const void> alive = Watch();
  CQV_AddFavoriteDlg dialog(TopWindow(), MenuTitle(title), url, folder);
  std::string path = dialog.DoModal();
  if (!path.empty() && FavoriteAddedListener()) FavoriteAddedListener()(path);
}

void CQV_WEBView::SendLinkByMail() {
  WebBrowser* web = browser();
  if (!web) return;
  std::string url = web->LocationURL();
  if (IsBlankAddress(url)) return;
  std::string note = "\n" + url + "\n";
  SendMailAsync(GetPageTitle().c_str(), note.c_str(), nullptr);
}

void CQV_WEBView::SendPageByMail() {
  WebBrowser* web = browser();
  if (!web) return;
  std::string url = web->LocationURL();
  if (IsBlankAddress(url)) return;
  std::string title = GetPageTitle();
  std::string name;
  for (char c : title) {
    if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) name += c;
  }
  name = MakeFileNameFromTitle(name);
  if (name.empty()) name = "page";
  // The program's private folder: nobody else can put a file or a link in the path's place.
  std::string folder = GetTempDirectory();
  if (folder.empty()) return;
  std::string path = folder + "/" + name + ".htm";
  unlink(path.c_str());
  SavePageWithBase(path, [title, path](bool) {
    // The mail goes whether or not the page could be saved, as the user asked for it.
    SendMailAsync(title.c_str(), nullptr, path.c_str());
  });
}

void CQV_WEBView::SavePageWithBase(const std::string& path, std::function<void(bool)> done) {
  WebBrowser* web = browser();
  if (path.empty() || !web) {
    if (done) done(false);
    return;
  }
  std::string url = web->LocationURL();
  url.erase(std::remove_if(url.begin(), url.end(), [](char c) { return c == '\r' || c == '\n'; }),
            url.end());
  // The address is written as the attribute's text: a quotation mark would end it, and an
  // ampersand would start a character reference that changes the address read back.
  gchar* escaped = g_markup_escape_text(url.c_str(), static_cast<gssize>(url.size()));
  const std::string base = escaped;
  g_free(escaped);
  unlink(path.c_str());
  bool started = web->GetSource([path, base, done](bool ok, std::string bytes) {
    if (ok) {
      std::string text = "<BASE HREF=\"" + base + "\">\r\n";
      text += bytes;
      int fd = CreateFileExclusive(path);
      ok = fd >= 0;
      std::size_t written = 0;
      while (ok && written < text.size()) {
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ok = false;
          break;
        }
        written += static_cast<std::size_t>(n);
      }
      if (fd >= 0 && close(fd) != 0) ok = false;
      // Only a whole file counts: a part of one is removed.
      if (!ok && fd >= 0) unlink(path.c_str());
    }
    if (done) done(ok);
  });
  if (!started && done) done(false);
}
