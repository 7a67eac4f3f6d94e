#pragma once

// A progress sink for the tests of loading and saving a Library: it records everything a load
// or a save reports, and answers a request to stop once `cancel_at_poll` polls have passed.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/progress_sink.h"

class RecordingSink : public CQV_ProgressSink {
 public:
  void EnableCancel(bool) override {}
  void SetOwner(void*) override {}
  int GetRangeMax() const override { return high; }
  int GetPos() const override { return pos; }
  std::string GetLoadCancelPrompt() const override { return "Stop loading?"; }
  std::string GetSaveCancelPrompt() const override { return "Stop saving?"; }
  bool IsCancelled(bool reset) override {
    ++cancel_polls;
    const bool cancelled = cancel_polls == cancel_at_poll;
    if (reset && cancelled) ++cancel_resets;
    return cancelled;
  }
  void Cancel() override {}
  void ResetBar(bool show) override {
    pos = low;
    bar_resets.push_back(show);
  }
  void SetStatusText(const TextOrId& text) override { status.push_back(text.Text()); }
  void SetDetailText(const TextOrId& text) override { details.push_back(text.Text()); }
  void SetCountFormat(const TextOrId& format, int step) override {
    formats.push_back(format.Text());
    count_step = step;
  }
  void SetTitleText(const TextOrId& text) override { title = text.Text(); }
  void SetRange(int l, int h) override {
    low = l;
    high = h;
    ranges.push_back(h);
  }
  // Answers whether the position changed, as the progress window does (the first one always
  // counts).
  bool SetPos(int p) override {
    max_pos = std::max(max_pos, p);
    positions.push_back(p);
    const bool changed = p != pos;
    pos = p;
    return changed || positions.size() == 1;
  }
  void Show(bool) override {}

  int low = 0, high = 0, pos = -1, max_pos = 0, count_step = 0;
  int cancel_polls = 0, cancel_at_poll = -1, cancel_resets = 0;
  std::string title;
  std::vector<int> ranges, positions;
  std::vector<std::string> status, details, formats;
  std::vector<bool> bar_resets;
};
