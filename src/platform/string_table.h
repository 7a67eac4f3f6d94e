#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// The program's string table (texts kept in src/res, looked up by their numeric ids), and the
// helpers that work on its texts. The table is compiled in and never changes, so everything
// here is safe on any thread.

// Returns the text of `id`, or an empty text when the table has none.
std::string LoadString(unsigned id);

// An argument that is either a string-table id or a text, as many calls accept. A number below
// 0x10000 is an id and is loaded when the text is asked for; anything else is taken as text.
class TextOrId {
 public:
  TextOrId(unsigned id) : id_(id) {}  // NOLINT: implicit on purpose, like the texts below.
  TextOrId(int id) : id_(static_cast<unsigned>(id)) {}
  TextOrId(const char* text) : text_(text ? text : "") {}
  TextOrId(std::string text) : text_(std::move(text)) {}
  TextOrId(std::string_view text) : text_(text) {}

  bool IsId() const { return id_ != 0 && id_ < 0x10000; }
  unsigned Id() const { return IsId() ? id_ : 0; }
  std::string Text() const { return IsId() ? LoadString(id_) : text_; }

 private:
  unsigned id_ = 0;
  std::string text_;
};

// Field `index` (counted from 0) of a text whose fields are separated by `separator`. Returns
// false and leaves `field` empty when the text has fewer fields; an empty field is a field.
bool ExtractSubString(std::string& field, std::string_view text, int index, char separator = '\n');

// The fields of a command's string, which is stored under the command's id.
enum class CommandField {
  kPrompt = 0,        // the status-bar prompt
  kTooltip = 1,       // the tooltip
  kSideBarLabel = 2,  // the label of the command's task in the side bar
  kShortLabel = 3,    // the button text of the toolbar
};

// One field of the command string of `id`; empty when the table has no such string or field.
std::string LoadCommandField(unsigned id, CommandField field);

// One argument of FormatText: a number or a text, with its type kept so the formatter never
// has to trust the format about what it was given.
class FormatArg {
 public:
  enum class Kind { kSigned, kUnsigned, kText };

  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
      FormatArg(T value)  // NOLINT: implicit, so arguments are written plainly.
      : kind_(std::is_signed_v<T> ? Kind::kSigned : Kind::kUnsigned) {
    if constexpr (std::is_signed_v<T>) {
      signed_ = value;
    } else {
      unsigned_ = value;
    }
  }
  FormatArg(const char* text) : kind_(Kind::kText), text_(text ? text : "") {}
  FormatArg(const std::string& text) : kind_(Kind::kText), text_(text) {}
  FormatArg(std::string_view text) : kind_(Kind::kText), text_(text) {}

  Kind kind() const { return kind_; }
  std::int64_t signed_value() const { return signed_; }
  std::uint64_t unsigned_value() const { return unsigned_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  std::string_view text_;
};

// Fills a format text from typed arguments, in order. Understood are %s, %d, %i, %u, %x and %X
// with the flags '-' (left-justify) and '0' (zero fill) and a width (as in "%5d" and "%08X"),
// an ignored length modifier (h, l, ll), and %% for a percent sign. Anything else, and every
// conversion whose argument is missing, is copied literally, so a table text is never
// trusted as a printf format and no argument can be misread. Inserted texts are not scanned
// again. An argument of the "wrong" kind is shown as what it is: a number given for %s is
// written in decimal, a text given for a number conversion is inserted as it stands, and %x,
// %X and %u of a negative number show its 32-bit two's complement (its 64-bit one when it does
// not fit 32 bits).
std::string FormatTextArgs(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::string FormatText(const TextOrId& format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatTextArgs(format.Text(), {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatTextArgs(format.Text(), list);
  }
}

// A label in the '&' mnemonic convention of menus, buttons and dialog texts, made into GTK's
// '_' convention: "&&" is a literal '&', "&x" underlines x ("_x"), a literal '_' is doubled.
// A final lone '&' is kept as a literal '&', and "&_" gives a plain underscore, since GTK
// cannot underline one.
std::string ConvertMnemonic(std::string_view label);
