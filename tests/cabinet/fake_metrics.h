#pragma once

// Text metrics for the tests of the tab windows: every character is 6 pixels wide and every
// font's cell is 8 pixels high, so that a row is 18 pixels high and the layouts can be worked out
// by hand.

#include <string_view>

#include "platform/drawing.h"

class FakeMetrics : public TextMetrics {
 public:
  int TextHeight(const LOGFONT&) override { return 8; }
  int TextWidth(const LOGFONT&, std::string_view text) override {
    return 6 * static_cast<int>(Utf8Length(text));
  }
};
