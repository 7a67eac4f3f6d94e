#pragma once

// An owner of Page-Tab views that only counts the loads they complete, for tests and benchmarks
// that wait for their views' pages. It lives in this header alone, since the benchmarks, which
// do not link the test support library, share it; whoever includes it links the browser layer.

#include <string>

#include "browser/page_tab_view.h"

namespace brenvo_test {

class LoadCountingOwner : public IQV_WEBViewOwner {
 public:
  // The loads the owner's views have completed.
  int completes = 0;

  void OnURLChanged(CQV_WEBView*, const std::string&) override {}
  void OnURLChanged2(CQV_WEBView*, const std::string&) override {}
  void OnTitleChanged(CQV_WEBView*, const std::string&) override {}
  CQVH_HTMLView* OnNewWindow(CQV_WEBView*, WebBrowser**, unsigned) override { return nullptr; }
  void OnViewState(CQV_WEBView*, int code, long, const std::string&, long) override {
    if (code == kViewStateComplete) ++completes;
  }
};

}  // namespace brenvo_test
