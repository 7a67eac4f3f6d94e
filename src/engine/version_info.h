#pragma once

#include <cstdint>
#include <string>

// The text values of a program file's version record. The program carries its own record as a
// compiled table (US English, Unicode: translation 040904b0), so only the program's own file
// can be read; every other file has no record.
class CFileVersionInfo {
 public:
  CFileVersionInfo() = default;
  ~CFileVersionInfo() { Free(); }
  CFileVersionInfo(const CFileVersionInfo&) = delete;
  CFileVersionInfo& operator=(const CFileVersionInfo&) = delete;

  // Reads the record of `file_name` and takes its first translation. False, with nothing held,
  // when the file has no record.
  bool Read(const char* file_name);
  // The text of value `value_name` ("ProductName", "ProductVersion", ...) under `translation`
  // (the one read when 0); empty when nothing was read or the value is missing.
  std::string GetValue(const char* value_name, std::uint32_t translation = 0) const;
  // Lets go of the record and clears the translation.
  void Free();

  std::uint32_t translation() const { return translation_; }

 private:
  bool loaded_ = false;
  std::uint32_t translation_ = 0;
};
