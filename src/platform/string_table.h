#pragma once

#include <string>
#include <utility>

// The program's string table (texts kept in src/res, looked up by their numeric ids).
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

  bool IsId() const { return id_ != 0 && id_ < 0x10000; }
  unsigned Id() const { return IsId() ? id_ : 0; }
  std::string Text() const { return IsId() ? LoadString(id_) : text_; }

 private:
  unsigned id_ = 0;
  std::string text_;
};
