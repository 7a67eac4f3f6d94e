#pragma once

// The fixed values of the Library file format, shared by the reader and the test writer so that
// the two cannot drift apart.

#include <cstddef>
#include <cstdint>

// The magic text at the start of every Library file (followed by a NUL).
inline constexpr char kLibraryMagic[] = "Brenvo Library";
// The version text written by the writer; the reader accepts the numbers 1 and 0.
inline constexpr char kLibraryVersionText[] = "1 0";
inline constexpr int kLibraryVersionMajor = 1;
inline constexpr int kLibraryVersionMinor = 0;

// Length of the header block, and of the check block at the start of the stored bytes.
inline constexpr std::uint32_t kLibraryBlockLength = 128;

// The decrypted check block starts with this text and its NUL. Every Library carries the same
// text; a key stream that does not reproduce it means a wrong password.
inline constexpr char kLibraryCheckText[] = "Brenvo Library Check Text v1";
// The check text is compared over at most this many bytes.
inline constexpr std::size_t kLibraryCheckCompareLength = 127;
static_assert(sizeof kLibraryCheckText - 1 == 28);
static_assert(sizeof kLibraryCheckText <= kLibraryCheckCompareLength);

// The password of every Library whose protected flag is 0. Such Libraries are only scrambled,
// not protected: anyone with this text can read them. It is a setting (below) with this value
// when the setting is missing.
inline constexpr char kLibraryDefaultPassword[] = "Corvanta-Brenvo-Library-Key1";
static_assert(sizeof kLibraryDefaultPassword - 1 == 28);
inline constexpr char kLibraryOptionsKey[] = "Software\\Corvanta\\Brenvo\\Options";
inline constexpr char kLibraryDefaultPasswordValue[] = "Library Default Password";

// Bounds of what the reader accepts from a file: the file itself and the expanded text.
inline constexpr std::uint64_t kLibraryMaxFileSize = 256ull * 1024 * 1024;
inline constexpr std::uint64_t kLibraryMaxTextSize = 256ull * 1024 * 1024;
// One stream item of 14 bits yields at most 17 bytes, so a stream of S bytes can never expand
// to more than 10 * S + 17 bytes.
inline constexpr std::uint64_t kLibraryMaxExpansionPerByte = 10;
inline constexpr std::uint64_t kLibraryMaxExpansionSlack = 17;

// The 4-byte little-endian sum trailer that ends every file.
inline constexpr std::size_t kLibraryTrailerLength = 4;
