#pragma once

// The typed-address history: the addresses the user typed into an address bar, newest first,
// kept in the program's registry profile between runs ("URL History", entries "URL1", "URL2",
// ...), and shown with an icon each in the address bar's drop-down list. One history serves the
// whole process; it is written only when the desktop closes it at shut-down.

#include <gdkmm/pixbuf.h>
#include <glibmm/refptr.h>

#include <memory>
#include <string>
#include <vector>

// A plain combo box a most-recently-used list can mirror itself into.
class MRUComboBox {
 public:
  virtual ~MRUComboBox() = default;
  virtual bool IsWindow() const = 0;
  virtual int GetCurSel() const = 0;  // -1 without a selection.
  virtual std::string GetItemText(int index) const = 0;
  virtual std::string GetWindowText() const = 0;
  virtual void SetWindowText(const std::string& text) = 0;
  virtual void ResetContent() = 0;
  virtual int AddString(const std::string& text) = 0;  // The new item's index.
  virtual void SetCurSel(int index) = 0;
};

// The address bar's drop-down list as the history fills it.
class AddressComboItems {
 public:
  virtual ~AddressComboItems() = default;
  virtual void DeleteAllItems() = 0;
  // Inserts an item at `position` (the end when beyond it); `icon` is null without icons.
  virtual void InsertItem(int position, const std::string& text,
                          const Glib::RefPtr<Gdk::Pixbuf>& icon) = 0;
};

class CComboMRUList {
 public:
  CComboMRUList(std::string section, std::string entry_format);
  virtual ~CComboMRUList();
  CComboMRUList(const CComboMRUList&) = delete;
  CComboMRUList& operator=(const CComboMRUList&) = delete;

  virtual void AddToTop(const std::string& text);
  virtual void FillCombo(MRUComboBox* combo);
  virtual void Load();
  virtual void RefreshCombos();
  virtual bool ToggleCombo(MRUComboBox* combo, bool fill);
  virtual void RemoveAt(int index);
  // False (the list unchanged) when memory for the new slots cannot be had.
  virtual bool SetSize(int size);
  virtual bool DetachCombo(MRUComboBox* combo);
  virtual void Save();

  int GetSize() const { return static_cast<int>(entries_.size()); }
  const std::string& operator[](int index) const { return entries_[index]; }
  std::string& operator[](int index) { return entries_[index]; }

 private:
  std::string EntryName(int number) const;

  std::vector<std::string> entries_;
  std::string section_;
  std::string entry_format_;
  std::vector<MRUComboBox*> combos_;
};

class CQV_URLHistory {
 public:
  static constexpr int kStartSize = 20;

  CQV_URLHistory();
  virtual ~CQV_URLHistory();
  CQV_URLHistory(const CQV_URLHistory&) = delete;
  CQV_URLHistory& operator=(const CQV_URLHistory&) = delete;

  // Makes the list ("URL History", "URL%d") with the maximum number of slots and loads it.
  bool Create();
  bool Load();
  // Ignored for 0 or less; otherwise the list gets `count` slots.
  void SetMaxEntries(int count);
  // Records text the user typed (see the stored form in the implementation). Nothing happens
  // while recording is off or for empty text.
  void AddURL(const std::string& text);
  // Refills the address bar's list from the entries, with icons when asked.
  void FillAddressCombo(AddressComboItems* combo, bool with_icons) const;
  // Saves the list to the profile and deletes it.
  void Close();

  // The form in which typed text is stored: what the loader opens as a local file
  // (LocalPathOfEnteredText) as typed, anything else as a web address.
  static std::string StoredForm(const std::string& text);

  void SetRecording(bool on) { recording_ = on ? 1 : 0; }
  bool IsRecording() const { return recording_ != 0; }
  int GetMaxEntries() const { return max_entries_; }
  const CComboMRUList* list() const { return list_.get(); }

 private:
  std::unique_ptr<CComboMRUList> list_;
  int max_entries_ = kStartSize;
  int recording_ = 0;
};

// The 16 x 16 icon shown for a history entry: an existing local file's or folder's own icon,
// else the icon of an Internet shortcut.
Glib::RefPtr<Gdk::Pixbuf> HistoryEntryIcon(const std::string& entry);
