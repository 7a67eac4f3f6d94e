#include "platform/auto_complete.h"

#include <glib.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>

#include <cstring>
#include <set>

#include "platform/file_io.h"
#include "platform/history_store.h"
#include "platform/text_codec.h"

namespace {

// What the user may leave out of an address when typing it.
std::string WithoutScheme(const std::string& url) {
  static const char* const kPrefixes[] = {"https://www.", "http://www.", "https://",
                                          "http://",      "ftp://",      "file://"};
  for (const char* prefix : kPrefixes) {
    std::size_t length = std::strlen(prefix);
    if (g_ascii_strncasecmp(url.c_str(), prefix, length) == 0) return url.substr(length);
  }
  return url;
}

bool BeginsWith(const std::string& candidate, const std::string& text) {
  if (candidate.size() < text.size()) return false;
  return EqualsNoCase(std::string_view(candidate).substr(0, text.size()), text);
}

bool Matches(const std::string& candidate, const std::string& text) {
  return BeginsWith(candidate, text) || BeginsWith(WithoutScheme(candidate), text);
}

class CompletionColumns : public Gtk::TreeModelColumnRecord {
 public:
  CompletionColumns() { add(text); }
  Gtk::TreeModelColumn<Glib::ustring> text;
};

const CompletionColumns& Columns() {
  static const CompletionColumns columns;
  return columns;
}

}  // namespace

std::vector<std::string> CompletionsFor(const std::string& text, unsigned flags,
                                        const CompletionSource& typed_addresses) {
  std::vector<std::string> result;
  if (text.empty()) return result;
  std::set<std::string> seen;
  auto add = [&](const std::string& candidate) {
    if (result.size() >= kMaxCompletions || candidate == text) return;
    if (!Matches(candidate, text) || !seen.insert(candidate).second) return;
    result.push_back(candidate);
  };
  bool files_only = flags & SHACF_FILESYS_ONLY;
  if ((flags & SHACF_URLMRU) && !files_only && typed_addresses) {
    for (const std::string& candidate : typed_addresses(text)) add(candidate);
  }
  if ((flags & SHACF_URLHISTORY) && !files_only) {
    TheHistoryStore().Enumerate([&](const HistoryEntry& entry) {
      add(entry.url);
      return result.size() < kMaxCompletions;
    });
  }
  if ((flags & (SHACF_FILESYSTEM | SHACF_FILESYS_ONLY)) && text[0] == '/') {
    std::string folder = text.substr(0, text.rfind('/') + 1);
    std::vector<FolderEntry> entries;
    if (ListFolder(folder, entries)) {
      for (const FolderEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        add(folder + entry.name + (entry.is_folder ? "/" : ""));
      }
    }
  }
  return result;
}

bool SHAutoComplete(Gtk::Entry& entry, unsigned flags, CompletionSource typed_addresses) {
  if (flags == 0) return false;
  auto model = Gtk::ListStore::create(Columns());
  auto completion = Gtk::EntryCompletion::create();
  completion->set_model(model);
  completion->set_text_column(Columns().text);
  // The rows are already the matches of the text.
  completion->set_match_func(
      [](const Glib::ustring&, const Gtk::TreeModel::const_iterator&) { return true; });
  completion->set_inline_completion(flags & SHACF_AUTOAPPEND_FORCE_ON);
  completion->set_inline_selection(true);
  completion->set_popup_completion(true);
  completion->set_minimum_key_length(1);
  entry.set_completion(completion);
  Gtk::Entry* target = &entry;
  entry.signal_changed().connect([target, model, flags, typed_addresses] {
    model->clear();
    for (const std::string& text : CompletionsFor(target->get_text(), flags, typed_addresses)) {
      (*model->append())[Columns().text] = text;
    }
  });
  return true;
}

void SetTextWithoutCompletion(Gtk::Entry& entry, const std::string& text) {
  if (entry.get_text() == text) return;
  Glib::RefPtr<Gtk::EntryCompletion> completion = entry.get_completion();
  if (!completion) {
    entry.set_text(text);
    return;
  }
  // The completion watches every change of the text and, a moment later, opens its list while
  // the entry has the focus. Taken off the entry for the change, it sees none; the list it keeps
  // is filled again when the user types.
  gtk_entry_set_completion(entry.gobj(), nullptr);
  entry.set_text(text);
  entry.set_completion(completion);
}
