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

// The ExecWB command behind each browser command that runs one.
int ExecCommandOf(unsigned id) {
  switch (id) {
    case ID_WEB_PRINT:
      return OLECMDID_PRINT;
    case ID_WEB_SAVE_AS:
      return OLECMDID_SAVEAS;
    case ID_WEB_PAGE_SETUP:
      return OLECMDID_PAGESETUP;
    case ID_WEB_PRINT_PREVIEW:
      return OLECMDID_PRINTPREVIEW;
    case ID_WEB_PAGE_PROPERTIES:
      return OLECMDID_PROPERTIES;
    case ID_WEB_SELECT_ALL:
      return OLECMDID_SELECTALL;
    case ID_WEB_CUT:
      return OLECMDID_CUT;
    case ID_WEB_COPY:
      return OLECMDID_COPY;
    case ID_WEB_PASTE:
      return OLECMDID_PASTE;
    case ID_WEB_UNDO:
      return OLECMDID_UNDO;
    case ID_WEB_REDO:
      return OLECMDID_REDO;
    case ID_WEB_CLEAR_SELECTION:
      return OLECMDID_CLEARSELECTION;
    default:
      return 0;
  }
}

int ZoomPercentOf(unsigned id) {
  switch (id) {
    case ID_WEB_ZOOM_25:
      return 25;
    case ID_WEB_ZOOM_50:
      return 50;
    case ID_WEB_ZOOM_100:
      return 100;
    case ID_WEB_ZOOM_150:
      return 150;
    case ID_WEB_ZOOM_200:
      return 200;
    default:
      return 0;
  }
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

bool CQV_WEBView::OnViewCommand(unsigned id) {
  WebBrowser* web = browser();
  if (!web || Closed) return false;
  std::weak_ptr<const void> alive = Watch();
  if (id >= ID_HISTORY_ENTRY_FIRST && id <= ID_HISTORY_ENTRY_LAST) {
    const int steps = static_cast<int>(id - (ID_HISTORY_ENTRY_FIRST - 1));
    HistoryGo(BackListShown ? -steps : steps);
    return true;
  }
  if (id >= ID_ENCODING_FIRST && id <= ID_ENCODING_LAST) {
    const std::size_t k = id - ID_ENCODING_FIRST;
    if (k >= 1 && k <= EncodingIds.size()) ExecuteEncoding(EncodingIds[k - 1]);
    return true;
  }
  if (id >= ID_WEB_TEXT_SIZE_FIRST && id <= ID_WEB_TEXT_SIZE_LAST) {
    SetTextSize(static_cast<int>(id - ID_WEB_TEXT_SIZE_FIRST));
    return true;
  }
  if (int percent = ZoomPercentOf(id)) {
    ApplyZoom(percent);
    return true;
  }
  if (int command = ExecCommandOf(id)) {
    ExecWB(*web, command, 0, TopWindow() ? TopWindow()->gobj() : nullptr);
    return true;
  }
  switch (id) {
    case ID_WEB_BACK:
      if (!CanGoBack) return false;
      web->GoBack();
      return true;
    case ID_WEB_FORWARD:
      if (!CanGoForward) return false;
      web->GoForward();
      return true;
    case ID_WEB_STOP:
      web->Stop();
      return true;
    case ID_WEB_REFRESH:
      web->Refresh();
      return true;
    case ID_WEB_HOME:
      if (!HomeUrl.empty()) {
        NavigateLink(HomeUrl, HomeScript, HomeFrames);
      } else {
        web->GoHome();
      }
      return true;
    case ID_WEB_SEARCH:
      web->GoSearch();
      return true;
    case ID_WEB_TEXT_SIZE_BUTTON:
    case ID_WEB_ZOOM_BUTTON:
    case ID_WEB_PAGE_INFO:
      return true;
    case ID_WEB_INTERNET_PROPERTIES:
      ShowInternetOptions(TopWindow() ? TopWindow()->gobj() : nullptr);
      return true;
    case ID_WEB_ADD_FAVORITE:
      AddToFavorites();
      return true;
    case ID_WEB_ORGANIZE_FAVORITES:
      OrganizeFavorites();
      return true;
    case ID_WEB_FIND:
      FindBar().Open();
      return true;
    case ID_WEB_VIEW_SOURCE:
      return ShowPageSource(*web, TopWindow() ? TopWindow()->gobj() : nullptr);
    case ID_WEB_SEND_PAGE:
      SendPageByMail();
      return true;
    case ID_WEB_SEND_LINK:
      SendLinkByMail();
      return true;
    case ID_WEB_OPEN: {
      CQV_OpenURLDlg dialog(TopWindow());
      if (dialog.DoModal() == IDOK && !alive.expired() && !Closed && !dialog.m_strURL.empty()) {
        Navigate2(dialog.m_strURL);
      }
      return true;
    }
    case ID_WEB_ZOOM_IN:
      StepZoom(10);
      return true;
    case ID_WEB_ZOOM_OUT:
      StepZoom(-10);
      return true;
    default:
      return false;
  }
}

bool CQV_WEBView::OnUpdateCommandUI(CCmdUI& ui) { return OnUpdateViewCommand(ui); }

bool CQV_WEBView::OnUpdateViewCommand(CCmdUI& ui) {
  const unsigned id = ui.m_nID;
  WebBrowser* web = browser();
  if (!web) return false;
  const std::string url = web->LocationURL();
  auto enable = [&ui](bool on) {
    ui.Enable(on);
    ui.SetCheck(0);
  };
  if (id >= ID_HISTORY_ENTRY_FIRST && id <= ID_HISTORY_ENTRY_LAST) {
    const std::size_t steps = id - (ID_HISTORY_ENTRY_FIRST - 1);
    std::vector<std::string> titles;
    GetTravelList(BackListShown ? 1 : 2, &titles);
    enable(steps <= titles.size());
    return true;
  }
  if (id >= ID_ENCODING_FIRST && id <= ID_ENCODING_LAST) {
    const std::size_t k = id - ID_ENCODING_FIRST;
    if (k < 1 || k > EncodingIds.size()) return false;
    const unsigned browser_id = EncodingIds[k - 1];
    if (browser_id == kEncodingAutoSelect) {
      ui.Enable(true);
      ui.SetCheck(IsAutoDetectOn() ? 1 : 0);
      return true;
    }
    unsigned state = 0;
    if (!LookupEncodingState(browser_id, &state)) return false;
    ui.SetRadio((state & kMenuStateChecked) != 0);
    ui.Enable((state & (kMenuStateGrayed | kMenuStateDisabled)) == 0);
    return true;
  }
  if (id >= ID_WEB_TEXT_SIZE_FIRST && id <= ID_WEB_TEXT_SIZE_LAST) {
    ui.Enable(true);
    ui.SetCheck(TextSize == static_cast<int>(id - ID_WEB_TEXT_SIZE_FIRST) ? 1 : 0);
    return true;
  }
  if (int percent = ZoomPercentOf(id)) {
    // A page that shows nothing has nothing to zoom; the mark shows the page's zoom.
    ui.Enable(!IsBlankAddress(url));
    ui.SetCheck((Zoom > 0 ? Zoom : 100) == percent ? 1 : 0);
    return true;
  }
  if (int command = ExecCommandOf(id)) {
    // The browser's own status; view source follows Save As: both need the page's bytes.
    ui.Enable(QueryStatusWB(*web, command));
    return true;
  }
  switch (id) {
    case ID_WEB_BACK:
      ui.Enable(CanGoBack);
      return true;
    case ID_WEB_FORWARD:
      ui.Enable(CanGoForward);
      return true;
    case ID_WEB_STOP:
      // Only a page that is loading can be stopped.
      enable(web->IsLoading());
      return true;
    case ID_WEB_REFRESH:
      enable(CanRefresh);
      return true;
    case ID_WEB_ZOOM_IN:
    case ID_WEB_ZOOM_OUT:
      enable(!IsBlankAddress(url));
      return true;
    case ID_WEB_HOME:
    case ID_WEB_SEARCH:
    case ID_WEB_TEXT_SIZE_BUTTON:
    case ID_WEB_INTERNET_PROPERTIES:
    case ID_WEB_ADD_FAVORITE:
    case ID_WEB_ORGANIZE_FAVORITES:
    case ID_WEB_OPEN:
    case ID_WEB_ZOOM_BUTTON:
      enable(true);
      return true;
    case ID_WEB_FIND:
      ui.Enable(true);
      return true;
    case ID_WEB_PAGE_INFO:
      // The program has no page information to show: the item is greyed rather than offered
      // to do nothing.
      ui.Enable(false);
      return true;
    case ID_WEB_VIEW_SOURCE:
      ui.Enable(QueryStatusWB(*web, OLECMDID_SAVEAS));
      return true;
    case ID_WEB_SEND_PAGE:
    case ID_WEB_SEND_LINK:
      enable(!IsBlankAddress(url));
      return true;
    default:
      return false;
  }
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
