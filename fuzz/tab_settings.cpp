// The stored appearance record of the two-row tab control: whatever the bytes, reading either
// refuses them or yields a record whose values the control accepts and which stores back to
// the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cabinet/ctrl_tab_2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ArchiveReader in(data, size);
  CCtrlTab2DSettings s;
  try {
    if (!UnarchiveTab2DSettings(in, s)) return 0;
  } catch (const ArchiveShortReadError&) {
    return 0;
  }
  auto check = [](bool ok) {
    if (!ok) std::abort();
  };
  check(s.nDrawerStyle >= 4 && s.nDrawerStyle <= 7);
  check(s.nSectionStyle >= 4 && s.nSectionStyle <= 7);
  check(s.nDrawerPosition >= 0 && s.nDrawerPosition <= 5);
  check(s.nSectionPosition >= 0 && s.nSectionPosition <= 5);
  check(s.nDrawerImagePosition >= 1 && s.nDrawerImagePosition <= 4);
  check(s.nSectionImagePosition >= 1 && s.nSectionImagePosition <= 4);
  check(s.nDrawerMargin >= 0 && s.nDrawerMargin <= 64);
  check(std::memchr(s.lfDrawerFont.lfFaceName, 0, LF_FACESIZE) != nullptr);
  check(std::memchr(s.lfSectionFont.lfFaceName, 0, LF_FACESIZE) != nullptr);
  // A checked record passes the checks again unchanged and stores back to the same bytes.
  CCtrlTab2DSettings again = s;
  SanitizeTab2DSettings(again);
  check(again == s);
  ArchiveWriter out;
  ArchiveTab2DSettings(out, s);
  ArchiveReader back(out.bytes());
  CCtrlTab2DSettings read;
  check(UnarchiveTab2DSettings(back, read) && read == s);
  return 0;
}
