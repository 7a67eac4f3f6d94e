#pragma once

// What every fuzz target shares. A critical or a warning of GLib or the toolkit ends the target
// as a crash (installed as the target starts), as it fails a test; FUZZ_CHECK ends it as a
// crash, saying which check failed and where, when a property of the code under test does not
// hold; a target that reads its input as a series of values takes them with FuzzInput; and a
// target that writes its input to files has a folder of its own for them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

// Takes values off the front of a target's input; past its end, every byte is 0.
struct FuzzInput {
  std::string_view rest;

  int Byte();
  // A number of `bytes` bytes (at most 8), the most significant first.
  std::uint64_t Number(int bytes);
  // The next `n` bytes, or as many as there are.
  std::string_view Bytes(std::size_t n);
};

// A private folder for the files the target writes, made on first use and removed with all it
// holds when the target ends. It lies in memory (/dev/shm) where the system has such a folder:
// the program's stores sync their files at each commit, which on a disk makes every input cost
// tens of milliseconds.
const std::string& ScratchFolder();

// Removes everything in `folder` and leaves it empty.
void EmptyFolder(const std::string& folder);
