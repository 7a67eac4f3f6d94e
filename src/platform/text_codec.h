#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions between the encodings found in Library files, saved state and pages, and the
// UTF-8 used everywhere inside the program. Every function is pure and safe on any thread, and
// every decoder accepts arbitrary bytes and returns valid UTF-8.

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF). A zero byte is a valid character.
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 to UTF-8 by the program's own table. The five bytes that code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number,
// so every byte has a character and no two bytes share one.
std::string Windows1252ToUtf8(std::string_view bytes);

// 8-bit text from a Library or other stored file: taken as UTF-8 when it is valid UTF-8,
// otherwise as Windows-1252.
std::string LibraryTextToUtf8(std::string_view bytes);

// True when `bytes` starts with the UTF-16LE byte-order mark FF FE.
bool HasUtf16LeBom(std::string_view bytes);

// UTF-16LE without a byte-order mark to UTF-8. An odd final byte is dropped; a surrogate
// without its partner becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

// Text of unknown form: UTF-16LE after a byte-order mark FF FE (the mark is not part of the
// result), else 8-bit text as LibraryTextToUtf8 takes it.
std::string DecodeText(std::string_view bytes);

// The longest start of `text` of at most `max_bytes` bytes that does not split a UTF-8
// character: the cut steps back over continuation bytes. The result views `text`'s bytes.
std::string_view CutUtf8(std::string_view text, std::size_t max_bytes);

// The Windows-1252 bytes of a UTF-8 text, or nothing when the text is not valid UTF-8 or holds
// a character that code page lacks.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// The bytes a password is hashed as: its Windows-1252 bytes when every character has one, so
// that passwords typed on older systems keep working, else its UTF-8 bytes unchanged.
std::string PasswordBytes(std::string_view password);

// The case-folded form (g_utf8_casefold) of a text. Text that is not valid UTF-8 is first read
// as Windows-1252, so distinct byte strings never fold into the same invalid sequence.
std::string CaseFold(std::string_view text);

// Case-insensitive comparison of names and addresses on their case-folded forms:
// negative, zero or positive as `a` sorts before, with or after `b`.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool LessNoCase(std::string_view a, std::string_view b);

// A strict weak ordering without case, for sorted containers and std::sort.
struct LessNoCaseOrder {
  bool operator()(std::string_view a, std::string_view b) const { return LessNoCase(a, b); }
};
