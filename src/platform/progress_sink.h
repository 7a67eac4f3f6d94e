#pragma once

#include <string>

#include "platform/string_table.h"

// The progress interface of long operations such as reading a Library. The progress monitor
// implements it; the operations report through it and poll IsCancelled between steps. Every
// call that changes what is shown may let waiting events through, so callers must expect
// commands, timers and painting to run inside each call.
class CQV_ProgressSink {
 public:
  virtual ~CQV_ProgressSink() = default;

  virtual void EnableCancel(bool enable) = 0;
  // The owner of the running operation; events are let through only while it is not null.
  virtual void SetOwner(void* owner) = 0;
  virtual int GetRangeMax() const = 0;
  virtual int GetPos() const = 0;
  virtual std::string GetLoadCancelPrompt() const = 0;
  virtual std::string GetSaveCancelPrompt() const = 0;
  // The cancelled flag; cleared when `reset` is true.
  virtual bool IsCancelled(bool reset) = 0;
  virtual void Cancel() = 0;
  // Position back to the lower bound, the bar shown or hidden, the detail line emptied.
  virtual void ResetBar(bool show) = 0;
  virtual void SetStatusText(const TextOrId& text) = 0;
  virtual void SetDetailText(const TextOrId& text) = 0;
  // The format of the count line (taken as "%d" when empty) and the step at which it shows.
  virtual void SetCountFormat(const TextOrId& format, int step) = 0;
  virtual void SetTitleText(const TextOrId& text) = 0;
  virtual void SetRange(int low, int high) = 0;
  // Returns whether the position changed.
  virtual bool SetPos(int pos) = 0;
  virtual void Show(bool show) = 0;
};
