/*
 * Looks texts up in the compiled-in resource table and works on them. LoadString and
 * LoadCommandField fetch an entry by id, the latter cutting out one newline-separated field with
 * ExtractSubString. FormatTextArgs walks a format text once, copying plain characters and handing
 * each recognised conversion, with the next typed argument, to Convert. Convert turns numbers into
 * digits through Digits and TwosComplement, and the caller then pads the result to its width.
 * ConvertMnemonic rewrites '&' mnemonics into GTK's '_' form in a single pass.
 */
#include "platform/string_table.h"

#include <algorithm>
#include <charconv>

#include "res/strings.h"

std::string LoadString(unsigned id) {
  const ResourceString* entry = FindResourceString(id);
  return entry ? std::string(entry->text) : std::string();
}

bool ExtractSubString(std::string& field, std::string_view text, int index, char separator) {
  field.clear();
  if (index < 0) return false;
  std::size_t start = 0;
  // Each pass moves `start` just past one more separator; running out of separators before `index`
  // of them means the field does not exist.
  for (int i = 0; i < index; ++i) {
    const std::size_t next = text.find(separator, start);
    if (next == std::string_view::npos) return false;
    start = next + 1;
  }
  // With no further separator the field runs to the end: for "a\nb\nc" and index 2, start becomes
  // 2 and then 4, and the field is "c".
  const std::size_t end = text.find(separator, start);
  field.assign(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
  return true;
}

std::string LoadCommandField(unsigned id, CommandField field) {
  const ResourceString* entry = FindResourceString(id);
  std::string out;
  // The result is not checked: a missing field leaves `out` empty, since ExtractSubString clears
  // it first.
  if (entry) ExtractSubString(out, entry->text, static_cast<int>(field));
  return out;
}

namespace {

// A width larger than this is no width a text of the program uses; such a conversion is
// copied literally rather than allowed to make a huge text.
constexpr int kMaxWidth = 1024;

std::string Digits(std::uint64_t value, int base, bool upper) {
  // 32 characters suffice, since the longest result, a 64-bit value in base 10, has 20 digits.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  std::string out(buffer, result.ptr);
  if (upper)
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
  return out;
}

// The bits of a negative number as %u and %x show them: 32 of them when the number fits.
std::uint64_t TwosComplement(std::int64_t value) {
  // A value that fits 32 bits is cut to them: -1 gives 0xFFFFFFFF, which %x shows as ffffffff and
  // %u as 4294967295.
  if (value >= INT32_MIN && value <= INT32_MAX) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  }
  return static_cast<std::uint64_t>(value);
}

// A text argument comes back unchanged whatever the conversion, with `numeric` false so that zero
// fill never touches it; numbers are decimal under d, i and s, and under u, x and X they are shown
// as the bits TwosComplement gives.
std::string Convert(char conversion, const FormatArg& arg, bool& numeric) {
  numeric = false;
  if (arg.kind() == FormatArg::Kind::kText) return std::string(arg.text());
  numeric = true;
  const bool is_signed = arg.kind() == FormatArg::Kind::kSigned;
  switch (conversion) {
    case 'd':
    case 'i':
    case 's':
      if (is_signed) {
        const std::int64_t v = arg.signed_value();
        // The magnitude of the most negative number does not fit a signed type.
        const std::uint64_t magnitude =
            v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
        // For example, INT64_MIN: the complement of its bits plus 1 is 9223372036854775808,
        // written after a '-'.
        return (v < 0 ? "-" : "") + Digits(magnitude, 10, false);
      }
      return Digits(arg.unsigned_value(), 10, false);
    default: {
      const std::uint64_t v = is_signed ? TwosComplement(arg.signed_value()) : arg.unsigned_value();
      if (conversion == 'u') return Digits(v, 10, false);
      return Digits(v, 16, conversion == 'X');
    }
  }
}

}  // namespace

std::string FormatTextArgs(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  // `next_arg` advances only when a conversion is filled, so a conversion copied literally uses up
  // no argument.
  std::size_t next_arg = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // Parse flags, width and length; on anything unexpected copy the '%' and go on.
    std::size_t p = i + 1;
    bool left = false;
    bool zero = false;
    while (p < format.size() && (format[p] == '-' || format[p] == '0')) {
      (format[p] == '-' ? left : zero) = true;
      ++p;
    }
    int width = 0;
    bool width_ok = true;
    while (p < format.size() && format[p] >= '0' && format[p] <= '9') {
      width = width * 10 + (format[p] - '0');
      // Clamping keeps the running width from overflowing while more digits are read; the
      // conversion itself is then copied literally.
      if (width > kMaxWidth) width_ok = false, width = kMaxWidth;
      ++p;
    }
    if (p < format.size() && format[p] == 'h') {
      ++p;
    } else if (p < format.size() && format[p] == 'l') {
      ++p;
      if (p < format.size() && format[p] == 'l') ++p;
    }
    // A '%' at the end of the text, or one whose flags, width or length run to the end, sees '\0'
    // here and is copied literally.
    const char conversion = p < format.size() ? format[p] : '\0';
    const bool known = conversion == 's' || conversion == 'd' || conversion == 'i' ||
                       conversion == 'u' || conversion == 'x' || conversion == 'X';
    // Only the '%' is copied and scanning goes on just after it, so what follows becomes plain
    // text: "%5q" stays "%5q".
    if (!known || !width_ok || next_arg >= args.size()) {
      out += '%';
      ++i;
      continue;
    }
    bool numeric;
    std::string value = Convert(conversion, args[next_arg++], numeric);
    const std::size_t length = value.size();
    // For example, "%05d" with -42: the value "-42" is 2 short of 5, and zeros after the sign give
    // "-0042"; '-' wins over '0' because it is tested first.
    if (static_cast<std::size_t>(width) > length) {
      const std::size_t pad = width - length;
      if (left) {
        value.append(pad, ' ');
      } else if (zero && numeric && conversion != 's') {
        // Zeros go after the sign, as printf puts them.
        value.insert(value[0] == '-' ? 1 : 0, pad, '0');
      } else {
        value.insert(0, pad, ' ');
      }
    }
    out += value;
    // Scanning resumes after the conversion letter.
    i = p + 1;
  }
  return out;
}

// For example, "Save &As_x" becomes "Save _As__x".
std::string ConvertMnemonic(std::string_view label) {
  std::string out;
  out.reserve(label.size() + 4);
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&' && i + 1 < label.size()) {
      ++i;
      if (label[i] == '&') {
        out += '&';
      } else if (label[i] == '_') {
        // GTK cannot underline an underscore; it stays a plain one.
        out += "__";
      } else {
        out += '_';
        out += label[i];
      }
    } else {
      out += c;
    }
  }
  return out;
}
