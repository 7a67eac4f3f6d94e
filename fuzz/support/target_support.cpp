#include "support/target_support.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// A critical or a warning says that the code under test broke a library's contract or handed it
// something it refuses, which some other input may turn into a crash. The message is printed
// and the target aborts, which libFuzzer reports as a crash, with the input that led to it.
GLogWriterOutput AbortOnCriticalsAndWarnings(GLogLevelFlags level, const GLogField* fields,
                                             gsize count, gpointer data) {
  const GLogWriterOutput written = g_log_writer_default(level, fields, count, data);
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) std::abort();
  return written;
}

// Installed as the target's program starts, before any library can log.
[[maybe_unused]] const bool fuzz_messages_fatal = [] {
  g_log_set_writer_func(AbortOnCriticalsAndWarnings, nullptr, nullptr);
  return true;
}();

}  // namespace

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

int FuzzInput::Byte() {
  if (rest.empty()) return 0;
  const int byte = static_cast<unsigned char>(rest.front());
  rest.remove_prefix(1);
  return byte;
}

std::uint64_t FuzzInput::Number(int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<std::uint64_t>(Byte());
  return value;
}

std::string_view FuzzInput::Bytes(std::size_t n) {
  const std::string_view piece = rest.substr(0, n);
  rest.remove_prefix(piece.size());
  return piece;
}

const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    const bool in_memory = g_file_test("/dev/shm", G_FILE_TEST_IS_DIR);
    auto* made = new std::string(std::string(in_memory ? "/dev/shm" : g_get_tmp_dir()) +
                                 "/brenvo-fuzz-XXXXXX");
    if (!g_mkdtemp(made->data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

void EmptyFolder(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}
