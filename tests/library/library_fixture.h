#pragma once

#include <gtest/gtest.h>

#include "library/base_object.h"
#include "library/library.h"
#include "library/link.h"

namespace library_test {

// A Library under a desktop root, with the link manager the Sections take their links from.
class LibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLinkManager(&links_);
    library_ = new CQVO_Library(&root_);
  }
  void TearDown() override {
    delete library_;
    SetLinkManager(nullptr);
  }

  CQVO_BaseObject root_;
  CQVO_LinkManager links_;
  CQVO_Library* library_ = nullptr;
};

}  // namespace library_test
