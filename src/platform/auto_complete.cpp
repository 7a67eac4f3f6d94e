#include "platform/auto_complete.h"

#include <glib.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/file_io.h"
#include "platform/history_store.h"
#include "platform/main_loop.h"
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

// The completions for `text`: the typed addresses given, then the entries of `history` (none
// when null), then files and folders. Stops early, with what it has, once `superseded` says the
// answer is no longer wanted.
std::vector<std::string> Collect(const std::string& text, unsigned flags,
                                 const std::vector<std::string>& typed,
                                 const HistoryStore* history,
                                 const std::function<bool()>& superseded) {
  std::vector<std::string> result;
  if (text.empty()) return result;
  std::set<std::string> seen;
  auto add = [&](const std::string& candidate) {
    if (result.size() >= kMaxCompletions || candidate == text) return;
    if (!Matches(candidate, text) || !seen.insert(candidate).second) return;
    result.push_back(candidate);
  };
  for (const std::string& candidate : typed) add(candidate);
  if (history) {
    history->Enumerate([&](const HistoryEntry& entry) {
      add(entry.url);
      return result.size() < kMaxCompletions && !superseded();
    });
  }
  if ((flags & (SHACF_FILESYSTEM | SHACF_FILESYS_ONLY)) && text[0] == '/' && !superseded()) {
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

bool UsesTyped(unsigned flags) { return (flags & SHACF_URLMRU) && !(flags & SHACF_FILESYS_ONLY); }
bool UsesHistory(unsigned flags) {
  return (flags & SHACF_URLHISTORY) && !(flags & SHACF_FILESYS_ONLY);
}

// Finds the completions of one entry beside the user-interface thread. Reading the whole
// history, as a new address that matches nothing does, takes long on a large store; done on
// the user-interface thread at each key press, it held menus and windows until every key's
// reading was over. The worker has a history connection of its own. Only the newest text
// counts: a newer key press stops the reading under way, and an answer is shown only while the
// entry still holds the text it was asked for.
class Completer {
 public:
  Completer(Gtk::Entry& entry, unsigned flags, CompletionSource typed_addresses,
            Glib::RefPtr<Gtk::ListStore> model)
      : entry_(&entry), flags_(flags), typed_(std::move(typed_addresses)), model_(model) {}

  ~Completer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  Completer(const Completer&) = delete;
  Completer& operator=(const Completer&) = delete;

  // The entry's text changed (user-interface thread).
  void Ask() {
    if (quiet_) return;
    const std::string text = entry_->get_text();
    const unsigned generation = ++generation_;
    grew_ = text.size() > asked_.size() && text.compare(0, asked_.size(), asked_) == 0;
    asked_ = text;
    // The program's own texts (see SetTextWithoutCompletion) are put in with the completion
    // taken off the entry; the list is filled for them but not offered.
    offer_ = static_cast<bool>(entry_->get_completion());
    model_->clear();
    if (text.empty()) return;
    Request request{generation, text, {}, {}};
    if (UsesTyped(flags_) && typed_) request.typed = typed_(text);
    // The process's store is opened here first, so that it has dropped its old entries and
    // put a damaged file aside before the worker reads it.
    if (UsesHistory(flags_)) request.history_path = TheHistoryStore().path();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = std::move(request);
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
  }

 private:
  struct Request {
    unsigned generation = 0;
    std::string text;
    std::vector<std::string> typed;
    std::string history_path;  // Empty: no history.
  };

  void Run() {
    std::unique_ptr<HistoryStore> history;
    for (;;) {
      Request request;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
        if (stop_) return;
        request = std::move(*pending_);
        pending_.reset();
      }
      auto superseded = [this, &request] {
        return generation_.load() != request.generation || Stopping();
      };
      if (superseded()) continue;
      if (request.history_path.empty()) {
        history.reset();
      } else if (!history || history->path() != request.history_path) {
        history = std::make_unique<HistoryStore>(request.history_path, StoreOpening::kAnother);
      }
      std::vector<std::string> rows =
          Collect(request.text, flags_, request.typed, history.get(), superseded);
      if (superseded()) continue;
      InvokeOnUiThread(lifeline_.Watch(), [this, generation = request.generation,
                                           text = std::move(request.text),
                                           rows = std::move(rows)] { Show(generation, text, rows); });
    }
  }

  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
  }

  // Fills the list with the answer for `text` (user-interface thread).
  void Show(unsigned generation, const std::string& text, const std::vector<std::string>& rows) {
    if (generation != generation_.load() || entry_->get_text() != text) return;
    for (const std::string& row : rows) (*model_->append())[Columns().text] = row;
    Glib::RefPtr<Gtk::EntryCompletion> completion = entry_->get_completion();
    if (rows.empty() || !offer_ || !completion || !entry_->has_focus()) return;
    quiet_ = true;
    completion->complete();
    // The entry appends the common beginning of the completions as the user types; the list
    // came after the key press, so that is done now.
    int start = 0, end = 0;
    if (completion->get_inline_completion() && grew_ && !entry_->get_selection_bounds(start, end) &&
        entry_->get_position() == entry_->get_text_length()) {
      completion->insert_prefix();
      asked_ = entry_->get_text();
    }
    // The entry opens its list a moment after a change of the text; told of one now, it opens
    // the list that has just been filled.
    g_signal_emit_by_name(entry_->gobj(), "changed");
    quiet_ = false;
  }

  Gtk::Entry* entry_;
  const unsigned flags_;
  const CompletionSource typed_;
  const Glib::RefPtr<Gtk::ListStore> model_;
  // User-interface thread only.
  std::string asked_;
  bool grew_ = false;
  bool offer_ = false;
  bool quiet_ = false;
  // Shared with the worker.
  std::atomic<unsigned> generation_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> pending_;
  bool stop_ = false;
  std::thread thread_;
  // Answers that arrive after the entry has gone are dropped.
  Lifeline lifeline_;
};

}  // namespace

std::vector<std::string> CompletionsFor(const std::string& text, unsigned flags,
                                        const CompletionSource& typed_addresses) {
  if (text.empty()) return {};
  std::vector<std::string> typed;
  if (UsesTyped(flags) && typed_addresses) typed = typed_addresses(text);
  return Collect(text, flags, typed, UsesHistory(flags) ? &TheHistoryStore() : nullptr,
                 [] { return false; });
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
  // The entry's handler owns the completer; it goes, and its worker ends, with the entry.
  auto completer = std::make_shared<Completer>(entry, flags, std::move(typed_addresses), model);
  entry.signal_changed().connect([completer] { completer->Ask(); });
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
