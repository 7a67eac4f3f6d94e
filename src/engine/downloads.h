#pragma once

// The downloads the user starts from a page, or that a page's response the engine cannot show
// becomes: each goes only where the user chose in a file chooser, and its progress is reported
// to the one listener the desktop installs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What a download the user started has come to: reported as its bytes arrive, and once more when
// it has ended.
struct DownloadReport {
  enum class State { kRunning, kFinished, kFailed, kCancelled };
  std::uint64_t id = 0;     // The download's own number in this run.
  std::string uri;          // Where it comes from.
  std::string destination;  // The local file it goes to, once the user has chosen it.
  double progress = 0;      // The estimated part done, 0..1 (0 while the size is unknown).
  State state = State::kRunning;
  std::string error;  // Why it failed (kFailed only), in the engine's words.
};
// Receives every report of every download, on the UI thread. The desktop installs one.
using DownloadProgressListener = std::function<void(const DownloadReport& report)>;
void SetDownloadProgressListener(DownloadProgressListener listener);

// The file name offered for a download from the name the server suggested: its last '/' part
// only, made safe as MakeFileNameFromTitle makes a title (valid UTF-8, no control characters,
// at most 200 bytes, never "." or ".."). Empty when nothing usable is left.
std::string DownloadNameOfSuggestion(std::string_view suggested);
