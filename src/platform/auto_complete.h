#pragma once

// Address completion for text entries: while the user types, the entry offers the addresses
// that begin with the text, from the typed-address history, the visited-pages store and, for
// text that begins with '/', the file system.

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Entry;
}

// The completion switches an entry can be given.
constexpr unsigned SHACF_FILESYSTEM = 0x1;
constexpr unsigned SHACF_URLHISTORY = 0x2;
constexpr unsigned SHACF_URLMRU = 0x4;
constexpr unsigned SHACF_USETAB = 0x8;
constexpr unsigned SHACF_FILESYS_ONLY = 0x10;
constexpr unsigned SHACF_AUTOSUGGEST_FORCE_ON = 0x10000000;
constexpr unsigned SHACF_AUTOAPPEND_FORCE_ON = 0x40000000;

// Gives the addresses that begin with a text (a source of completions).
using CompletionSource = std::function<std::vector<std::string>(const std::string& text)>;

// The most completions shown at once.
constexpr std::size_t kMaxCompletions = 50;

// Turns on completion for `entry` with the switches in `flags`: automatic appending of the
// first completion (the append switch) and a list of completions (every other non-zero flag
// set). `typed_addresses` supplies the typed-address history when SHACF_URLMRU is set; it is
// called on the user-interface thread. The visited pages and the file system are read beside
// that thread, and the list is filled when they have been, provided the entry still holds the
// text they were read for. No flags: nothing happens. False when nothing was attached.
bool SHAutoComplete(Gtk::Entry& entry, unsigned flags, CompletionSource typed_addresses = {});

// The completions for `text` under `flags`, in the order shown: typed addresses, visited
// pages, then files and folders; each once; at most kMaxCompletions.
std::vector<std::string> CompletionsFor(const std::string& text, unsigned flags,
                                        const CompletionSource& typed_addresses);

// Puts `text` into `entry` as the program's own text, not as typing: an entry with completion
// offers no list for it, however long it keeps the focus.
void SetTextWithoutCompletion(Gtk::Entry& entry, const std::string& text);
