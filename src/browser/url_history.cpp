/*
 * Keeps a most-recently-used list of strings in fixed slots, stored in a profile section, and
 * wraps it as the typed-address history. The list copies its entries into every combo box attached
 * to it, and each change to the entries refills those boxes. The history runs in order: Create
 * builds, sizes and loads the list; AddURL normalises text and moves it to the top;
 * FillAddressCombo reads the entries; Close saves and deletes the list, after which AddURL and
 * Load do nothing.
 */
#include "browser/url_history.h"

#include <glib.h>

#include <new>

#include "engine/web_browser.h"
#include "platform/app_services.h"
#include "platform/icons.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"
#include "platform/text_helpers.h"

namespace {

constexpr const char* kSection = "URL History";
constexpr const char* kEntryFormat = "URL%d";

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> HistoryEntryIcon(const std::string& entry) {
  // An existing local file or folder shows its own icon; anything else the icon of an Internet
  // shortcut, a file of the name "xxx.url" that need not exist.
  Glib::RefPtr<Gdk::Pixbuf> icon;
  const std::string path = LocalPathOfEnteredText(entry);
  if (IsExistingFile(path)) {
    icon = GetShellFileIcon(path, false, ShellIconLookup::kItemFirst);
  }
  return icon ? icon : GetShortcutIcon(false);
}

CComboMRUList::CComboMRUList(std::string section, std::string entry_format)
    : section_(std::move(section)), entry_format_(std::move(entry_format)) {}

CComboMRUList::~CComboMRUList() = default;

std::string CComboMRUList::EntryName(int number) const {
  const FormatArg args[] = {FormatArg(number)};
  return FormatTextArgs(entry_format_, args);
}

// Moves text to slot 0 and shifts the entries above its old place down one slot; the match ignores
// case but the new spelling is stored. For example, [a, b, c] plus "B" gives [B, a, c]. Without a
// match the last slot is the one dropped, so the search can skip it.
void CComboMRUList::AddToTop(const std::string& text) {
  int count = GetSize();
  if (count == 0) return;
  int position = count - 1;
  if (count < 2) {
    position = 0;
  } else {
    for (int i = 0; i < count - 1; ++i) {
      if (EqualsNoCase(entries_[i], text)) {
        position = i;
        break;
      }
    }
  }
  for (int i = position; i > 0; --i) entries_[i] = std::move(entries_[i - 1]);
  entries_[0] = text;
  RefreshCombos();
}

void CComboMRUList::FillCombo(MRUComboBox* combo) {
  if (!combo) return;
  int selection = combo->GetCurSel();
  // The selected item's text, or else the edit text, is kept across the rebuild so the same entry
  // can be selected again afterwards.
  std::string remembered = selection >= 0 ? combo->GetItemText(selection) : combo->GetWindowText();
  combo->ResetContent();
  int match = -1;
  int added = 0;
  for (const std::string& entry : entries_) {
    // Match counts only non-empty entries added so far, so it is an index into the rebuilt box; a
    // later equal entry replaces an earlier match.
    if ((!remembered.empty() || selection >= 0) && entry == remembered) match = added;
    if (!entry.empty()) {
      combo->AddString(entry);
      ++added;
    }
  }
  if (selection >= 0) {
    if (match >= 0) {
      combo->SetCurSel(match);
    } else {
      combo->SetWindowText(remembered);
    }
  } else if (!remembered.empty() && match >= 0) {
    combo->SetCurSel(match);
  }
}

void CComboMRUList::Load() {
  for (int n = 1; n <= GetSize(); ++n) {
    // Names are numbered from 1; a key that is missing loads as an empty slot.
    entries_[n - 1] = GetProfileString(section_.c_str(), EntryName(n).c_str(), "");
  }
}

void CComboMRUList::RefreshCombos() {
  // Runs backwards because DetachCombo erases in place; erasing at i moves only later elements,
  // which have already been visited.
  for (int i = static_cast<int>(combos_.size()) - 1; i >= 0; --i) {
    if (combos_[i]->IsWindow()) {
      FillCombo(combos_[i]);
    } else {
      DetachCombo(combos_[i]);
    }
  }
}

bool CComboMRUList::ToggleCombo(MRUComboBox* combo, bool fill) {
  for (int i = static_cast<int>(combos_.size()) - 1; i >= 0; --i) {
    // A combo that is already attached is removed rather than added twice.
    if (combos_[i] == combo) {
      combos_.erase(combos_.begin() + i);
      return false;
    }
  }
  combos_.push_back(combo);
  if (fill) FillCombo(combo);
  return true;
}

void CComboMRUList::RemoveAt(int index) {
  int count = GetSize();
  if (index < 0 || index >= count) return;
  entries_[index].clear();
  for (int i = index; i + 1 < count; ++i) entries_[i] = std::move(entries_[i + 1]);
  entries_[count - 1].clear();
  RefreshCombos();
}

bool CComboMRUList::SetSize(int size) {
  // Shrinking keeps the newest entries, at the front. Entries_ is replaced only after the new
  // vector is allocated, so bad_alloc leaves the list as it was.
  if (size <= 0 || size == GetSize()) return true;
  try {
    std::vector<std::string> slots(static_cast<std::size_t>(size));
    int keep = std::min(size, GetSize());
    for (int i = 0; i < keep; ++i) slots[i] = std::move(entries_[i]);
    entries_ = std::move(slots);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CComboMRUList::DetachCombo(MRUComboBox* combo) {
  for (auto it = combos_.begin(); it != combos_.end(); ++it) {
    if (*it == combo) {
      combos_.erase(it);
      return true;
    }
  }
  return false;
}

void CComboMRUList::Save() {
  WriteProfileString(section_.c_str(), nullptr, nullptr);
  for (int i = 0; i < GetSize(); ++i) {
    // Empty slots are not written, and Load reads any gap back as empty.
    if (!entries_[i].empty()) {
      WriteProfileString(section_.c_str(), EntryName(i + 1).c_str(), entries_[i].c_str());
    }
  }
}

CQV_URLHistory::CQV_URLHistory() = default;

CQV_URLHistory::~CQV_URLHistory() = default;

bool CQV_URLHistory::Create() {
  // Dropping the old list first means a failed Create leaves no list at all.
  list_.reset();
  try {
    list_ = std::make_unique<CComboMRUList>(kSection, kEntryFormat);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!list_->SetSize(max_entries_)) {
    list_.reset();
    return false;
  }
  list_->Load();
  return true;
}

bool CQV_URLHistory::Load() {
  if (!list_) return false;
  list_->Load();
  return true;
}

void CQV_URLHistory::SetMaxEntries(int count) {
  if (count <= 0) return;
  // Kept even without a list, so the next Create uses it.
  max_entries_ = count;
  if (list_) list_->SetSize(count);
}

std::string CQV_URLHistory::StoredForm(const std::string& text) {
  // What the loader opens as a local file is kept as typed: the web form below would turn it
  // into an address that opens nothing.
  if (text.empty() || !LocalPathOfEnteredText(text).empty()) return text;
  std::string work = text;
  std::size_t search_start;
  std::size_t colon = work.find(':');
  if (colon == std::string::npos || colon == 0) {
    work = "http://" + work;
    search_start = 7;
  } else {
    search_start = colon;
    // An address whose scheme has no path ("javascript:", "mailto:", "about:", "data:") is
    // kept as typed: a '/' at its end would become part of the script or the name. Only a host
    // with a port ("intranet:8080") is a web address without its path.
    std::size_t end = work.find_first_not_of("0123456789", colon + 1);
    if (end == std::string::npos) end = work.size();
    const bool port = end > colon + 1 && (end == work.size() || work[end] == '/');
    if (!port) return work;
  }
  if (work.back() != '/' && work.find('/', search_start) == std::string::npos) work += '/';
  return work;
}

void CQV_URLHistory::AddURL(const std::string& text) {
  if (!recording_ || text.empty() || !list_) return;
  std::string work = StoredForm(text);
  // The same address with and without a trailing slash shares one slot: the older form is
  // overwritten, and AddToTop then finds that slot and moves it up.
  std::string alternative = work.back() == '/' ? work.substr(0, work.size() - 1) : work + "/";
  for (int i = list_->GetSize() - 1; i >= 0; --i) {
    if ((*list_)[i] == alternative) {
      (*list_)[i] = work;
      break;
    }
  }
  list_->AddToTop(work);
}

void CQV_URLHistory::FillAddressCombo(AddressComboItems* combo, bool with_icons) const {
  if (!combo) return;
  combo->DeleteAllItems();
  if (!list_) return;
  for (int i = 0; i < list_->GetSize(); ++i) {
    const std::string& entry = (*list_)[i];
    if (entry.empty()) continue;
    // Skipped empty slots can leave a position beyond the end, where the item is appended.
    combo->InsertItem(i, entry, with_icons ? HistoryEntryIcon(entry) : Glib::RefPtr<Gdk::Pixbuf>());
  }
}

void CQV_URLHistory::Close() {
  if (!list_) return;
  list_->Save();
  list_.reset();
}
