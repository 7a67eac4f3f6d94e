// The address bar in a real window: typing, the typed mark, Enter, choosing from the list, the
// list keys, resizing, and the address commands it sends along the command chain.

#include "browser/address_bar.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "platform/app_services.h"
#include "platform/auto_complete.h"
#include "platform/commands.h"
#include "platform/history_store.h"
#include "platform/icons.h"
#include "res/command_ids.h"
#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::WaitUntil;

// The frame's end of the command chain: records the address commands. What the desktop's and
// a popup window's Go then do is tested with the program's own frames.
class FakeChain : public CommandTarget {
 public:
  std::vector<unsigned> ids;
  bool OnCommand(unsigned id, int source) override {
    if (source != kCommandFromMenu) return false;
    ids.push_back(id);
    return true;
  }
};

void SendKey(Gtk::Window& window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = brenvo_test::NewKeyEvent(window.get_window()->gobj(), type, keyval, state);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  brenvo_test::DrainEvents();
}

void Type(Gtk::Window& window, const std::string& text) {
  for (char c : text) SendKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
}

class AddressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    SetRegistryKey("Corvanta");
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(800, 300);
    window_->add(box_);
    box_.set_orientation(Gtk::ORIENTATION_VERTICAL);
    box_.pack_start(bar_, false, false);
    box_.pack_start(other_, false, false);
    window_->show_all();
    window_->present();
    ASSERT_TRUE(WaitUntil([&] { return window_->get_mapped(); }));
    saved_head_ = CommandChainHead();
    SetCommandChainHead(&chain_);
    button_ = bar_.GetAddressButton();
    ASSERT_NE(button_, nullptr);
    ASSERT_TRUE(history_.Create());
    history_.SetMaxEntries(30);
    history_.SetRecording(true);
    button_->SetHistory(&history_);
    edit().grab_focus();
    brenvo_test::DrainEvents();
  }
  void TearDown() override {
    SetCommandChainHead(saved_head_);
    window_.reset();
  }

  CQV_AddressEdit& edit() { return button_->GetEditCtrl(); }

  FakeChain chain_;
  CommandTarget* saved_head_ = nullptr;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Box& box_ = *Gtk::manage(new Gtk::Box);
  CXBCGPAddressBar& bar_ = *Gtk::manage(new CXBCGPAddressBar);
  Gtk::Button& other_ = *Gtk::manage(new Gtk::Button("other"));
  CXBCGPToolbarComboBoxButton_Address* button_ = nullptr;
  CQV_URLHistory history_;
};

TEST_F(AddressBarTest, TheBarHoldsTheLabelAndTheCombo) {
  ASSERT_NE(bar_.GetLabel(), nullptr);
  EXPECT_EQ(bar_.GetLabel()->label().get_text(), "Address:");
  EXPECT_EQ(bar_.GetLabel()->label().get_mnemonic_keyval(), GDK_KEY_d);
  EXPECT_EQ(bar_.get_n_items(), 2);
  EXPECT_EQ(bar_.get_nth_item(1), button_);
  EXPECT_EQ(button_->GetCommandId(), ID_ADDRESS_COMBO);
  // Asking again for the contents keeps the history the frame set.
  bar_.ResetAddressBar();
  EXPECT_EQ(bar_.get_n_items(), 2);
  EXPECT_EQ(bar_.GetAddressButton()->GetHistory(), &history_);
}

TEST_F(AddressBarTest, TheAddressEditIsTheComboOnlyEntry) {
  // The combo is made with an entry of its own, which the address edit replaces; a leftover
  // entry would show as an empty field beside the address.
  // The combo lists its entry both as its child and inside its internal box.
  std::set<GtkWidget*> entries;
  std::function<void(GtkWidget*)> collect = [&](GtkWidget* widget) {
    if (GTK_IS_ENTRY(widget)) entries.insert(widget);
    if (GTK_IS_CONTAINER(widget)) {
      gtk_container_forall(
          GTK_CONTAINER(widget),
          [](GtkWidget* child, gpointer data) {
            (*static_cast<std::function<void(GtkWidget*)>*>(data))(child);
          },
          &collect);
    }
  };
  collect(GTK_WIDGET(button_->GetComboBox().gobj()));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(*entries.begin(), GTK_WIDGET(edit().gobj()));
  // The edit takes the combo's width but for its drop-down button.
  EXPECT_GT(edit().get_allocated_width(), button_->GetComboBox().get_allocated_width() / 2);
}

TEST_F(AddressBarTest, EnterWithTheListClosedPostsTheAddressCommandOnce) {
  Type(*window_, "example.org");
  EXPECT_EQ(edit().get_text(), "example.org");
  EXPECT_TRUE(edit().IsTyped());
  SendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(WaitUntil([&] { return !chain_.ids.empty(); }));
  brenvo_test::DrainEvents();
  EXPECT_EQ(chain_.ids, std::vector<unsigned>{ID_ADDRESS_COMBO});
  EXPECT_EQ(button_->GetText(), "example.org");
}

TEST_F(AddressBarTest, OnlyPrintableCharactersMarkTheTextAsTyped) {
  struct Case {
    const char* what;
    std::function<void()> act;
    bool typed;
  } cases[] = {
      {"space", [&] { SendKey(*window_, GDK_KEY_space); }, false},
      {"backspace", [&] { SendKey(*window_, GDK_KEY_BackSpace); }, false},
      {"caret move", [&] { SendKey(*window_, GDK_KEY_Left); }, false},
      {"ctrl+v paste",
       [&] {
         Gtk::Clipboard::get()->set_text("http://pasted.example/");
         SendKey(*window_, GDK_KEY_v, GDK_CONTROL_MASK);
       },
       false},
      {"paste command",
       [&] {
         Gtk::Clipboard::get()->set_text("http://pasted.example/");
         edit().paste_clipboard();
       },
       false},
      {"letter", [&] { SendKey(*window_, GDK_KEY_a); }, true},
      {"digit", [&] { SendKey(*window_, GDK_KEY_7); }, true},
  };
  for (const Case& c : cases) {
    edit().set_text("abc");
    edit().ClearTyped();
    edit().grab_focus();
    c.act();
    EXPECT_EQ(edit().IsTyped(), c.typed) << c.what;
  }
  // Pasting did change the text, without marking it.
  edit().set_text("");
  edit().ClearTyped();
  Gtk::Clipboard::get()->set_text("http://pasted.example/");
  edit().paste_clipboard();
  ASSERT_TRUE(WaitUntil([&] { return edit().get_text() == "http://pasted.example/"; }));
  EXPECT_FALSE(edit().IsTyped());
}

TEST_F(AddressBarTest, TheListIsFilledFromTheHistoryAndAChoicePostsItsText) {
  history_.AddURL("http://first.example/");
  history_.AddURL("http://second.example/");
  EXPECT_TRUE(button_->OnClick());
  ASSERT_TRUE(WaitUntil([&] { return button_->IsDroppedDown(); }));
  Gtk::TreeModel::Children rows = button_->GetComboBox().get_model()->children();
  ASSERT_EQ(rows.size(), 2u);
  // Choosing the second entry puts its text into the edit and posts the command once.
  button_->GetComboBox().set_active(1);
  button_->CloseUp();
  ASSERT_TRUE(WaitUntil([&] { return !chain_.ids.empty(); }));
  brenvo_test::DrainEvents();
  EXPECT_EQ(chain_.ids.size(), 1u);
  EXPECT_EQ(edit().get_text(), "http://first.example/");
  EXPECT_EQ(button_->GetText(), "http://first.example/");
  EXPECT_FALSE(edit().IsTyped());
}

TEST_F(AddressBarTest, DropDownCommandTogglesAndEscReturnsFocusToTheFrame) {
  history_.AddURL("http://one.example/");
  button_->ToggleDropDown();
  ASSERT_TRUE(WaitUntil([&] { return button_->IsDroppedDown(); }));
  button_->ToggleDropDown();
  ASSERT_TRUE(WaitUntil([&] { return !button_->IsDroppedDown(); }));

  edit().grab_focus();
  brenvo_test::DrainEvents();
  SendKey(*window_, GDK_KEY_Escape);
  EXPECT_EQ(window_->get_focus(), nullptr);
  EXPECT_TRUE(chain_.ids.empty());
}

TEST_F(AddressBarTest, ListKeysReachTheListOnlyWhileItIsDroppedDown) {
  history_.AddURL("http://first.example/");
  history_.AddURL("http://second.example/");
  // The list holds entries that a key could choose, as after it was once dropped down.
  history_.FillAddressCombo(button_, true);
  ASSERT_EQ(button_->GetComboBox().get_model()->children().size(), 2u);

  Type(*window_, "typed.example");
  ASSERT_EQ(edit().get_text(), "typed.example");
  for (guint key : {GDK_KEY_Down, GDK_KEY_Up, GDK_KEY_Page_Down, GDK_KEY_Page_Up, GDK_KEY_Down,
                    GDK_KEY_End, GDK_KEY_Home}) {
    SendKey(*window_, key);
    EXPECT_EQ(std::string(edit().get_text()), "typed.example") << gdk_keyval_name(key);
    EXPECT_FALSE(button_->IsDroppedDown()) << gdk_keyval_name(key);
  }
  // The window's own focus: the tests share one display, so another test's window may hold the
  // display's keyboard focus meanwhile.
  EXPECT_TRUE(edit().is_focus());
  EXPECT_TRUE(edit().IsTyped());
  EXPECT_EQ(button_->GetText(), "typed.example");
  brenvo_test::DrainEvents();
  EXPECT_TRUE(chain_.ids.empty());
  EXPECT_EQ(button_->PostedCommands(), 0);

  // Dropped down, the keys move in the list, and Enter chooses the entry: one address command
  // with that entry's text.
  ASSERT_TRUE(brenvo_test::OpenUntilShown([&] { EXPECT_TRUE(button_->OnClick()); },
                                          [&] { return button_->IsDroppedDown(); }));
  brenvo_test::DrainEvents();
  SendKey(*window_, GDK_KEY_Down);
  SendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(WaitUntil([&] { return !chain_.ids.empty(); }));
  brenvo_test::DrainEvents();
  EXPECT_EQ(chain_.ids, std::vector<unsigned>{ID_ADDRESS_COMBO});
  EXPECT_NE(button_->GetText(), "typed.example");
  EXPECT_EQ(edit().get_text(), button_->GetText());
}

TEST_F(AddressBarTest, TabMovesTheFocusOn) {
  ASSERT_TRUE(edit().is_focus());
  SendKey(*window_, GDK_KEY_Tab);
  EXPECT_FALSE(edit().is_focus());
}

TEST_F(AddressBarTest, TheComboStretchesToTheBarsRightEdgeLessFive) {
  for (int width : {900, 1200}) {
    window_->resize(width, 300);
    ASSERT_TRUE(WaitUntil([&] { return bar_.get_allocated_width() == width; }));
    ASSERT_TRUE(WaitUntil([&] {
      Gtk::Allocation combo = button_->GetComboBox().get_allocation();
      return combo.get_x() + combo.get_width() == width - 5;
    })) << width;
  }
}

TEST_F(AddressBarTest, ThePageAddressShowsLocalFilesAsPathsWithTheIcon) {
  button_->SetAddress("file:///tmp/a%20b.html", LoadNamedIcon("text-html", 16));
  EXPECT_EQ(edit().get_text(), "/tmp/a b.html");
  EXPECT_TRUE(edit().HasPageIcon());
  EXPECT_FALSE(edit().IsTyped());
  button_->SetAddress("http://example.com/x%20y", {});
  EXPECT_EQ(edit().get_text(), "http://example.com/x%20y");
  EXPECT_FALSE(edit().HasPageIcon());
}

TEST(AutoCompleteTest, CompletionsComeFromTypedVisitedAndFiles) {
  TheHistoryStore().RecordVisit("http://www.visited.example/page", 1'800'000'000);
  TheHistoryStore().RecordVisit("http://other.example/", 1'800'000'000);
  CompletionSource typed = [](const std::string&) {
    return std::vector<std::string>{"http://typed.example/", "http://www.visited.example/page"};
  };
  EXPECT_EQ(CompletionsFor("vis", 0x5000000F, typed),
            std::vector<std::string>{"http://www.visited.example/page"});
  EXPECT_EQ(CompletionsFor("http://t", 0x5000000F, typed),
            std::vector<std::string>{"http://typed.example/"});
  EXPECT_TRUE(CompletionsFor("typ", SHACF_URLHISTORY, typed).empty());
  EXPECT_TRUE(CompletionsFor("", 0x5000000F, typed).empty());

  std::string folder = g_get_tmp_dir() + std::string("/brenvo-complete-XXXXXX");
  ASSERT_NE(g_mkdtemp(folder.data()), nullptr);
  g_mkdir((folder + "/docs").c_str(), 0700);
  std::vector<std::string> files = CompletionsFor(folder + "/d", 0x5000000F, typed);
  EXPECT_EQ(files, std::vector<std::string>{folder + "/docs/"});
  EXPECT_TRUE(CompletionsFor(folder + "/d", SHACF_URLHISTORY, typed).empty());
  g_rmdir((folder + "/docs").c_str());
  g_rmdir(folder.c_str());

  Gtk::Entry entry;
  EXPECT_FALSE(SHAutoComplete(entry, 0));
  EXPECT_FALSE(entry.get_completion());
  EXPECT_TRUE(SHAutoComplete(entry, 0x5000000F, typed));
  ASSERT_TRUE(entry.get_completion());
  EXPECT_TRUE(entry.get_completion()->get_inline_completion());
  entry.set_text("http://t");
  EXPECT_TRUE(WaitUntil([&] { return entry.get_completion()->get_model()->children().size() == 1; }));
}

// The rows of an entry's completion list.
std::vector<std::string> Rows(Gtk::Entry& entry) {
  std::vector<std::string> rows;
  for (const Gtk::TreeRow& row : entry.get_completion()->get_model()->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    rows.push_back(text);
  }
  return rows;
}

// A history of many pages, the one sought visited first, so that finding it reads them all.
class SlowCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HistoryStore& history = TheHistoryStore();
    history.Clear();
    history.RecordVisit("http://oldest.example/sought", 1'700'000'000);
    history.RecordVisit("http://older.example/other", 1'700'000'001);
    for (int i = 0; i < 3000; ++i) {
      history.RecordVisit("http://filler" + std::to_string(i) + ".example/", 1'800'000'000 + i);
    }
    ASSERT_TRUE(SHAutoComplete(entry_, SHACF_URLHISTORY | SHACF_AUTOSUGGEST_FORCE_ON));
  }
  void TearDown() override { TheHistoryStore().Clear(); }

  Gtk::Entry entry_;
};

// The history is read beside the user-interface thread: a key press returns at once, the main
// loop goes on, and the list is filled when the reading is over.
TEST_F(SlowCompletionTest, TheUiThreadAnswersWhileTheHistoryIsRead) {
  entry_.set_text("oldest");
  EXPECT_TRUE(Rows(entry_).empty());
  bool idle_ran = false;
  g_idle_add(
      [](gpointer ran) {
        *static_cast<bool*>(ran) = true;
        return G_SOURCE_REMOVE;
      },
      &idle_ran);
  EXPECT_TRUE(WaitUntil([&] { return idle_ran; }));
  EXPECT_TRUE(WaitUntil(
      [&] { return Rows(entry_) == std::vector<std::string>{"http://oldest.example/sought"}; }));
}

// Only the newest text is answered: every row ever put in the list completes the text the
// entry held at that moment, however the answers for older texts fall.
TEST_F(SlowCompletionTest, AnOlderTextsAnswerNeverReplacesTheNewerOne) {
  std::vector<std::pair<std::string, std::string>> shown;  // (entry text, row)
  Glib::RefPtr<Gtk::TreeModel> model = entry_.get_completion()->get_model();
  sigc::connection changed = model->signal_row_changed().connect(
      [&](const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator& row) {
        Glib::ustring text;
        row->get_value(0, text);
        shown.emplace_back(entry_.get_text(), text);
      });
  for (const char* text : {"oldest", "http://oldest.example/s", "olde", "older"}) {
    entry_.set_text(text);
    bool idle_ran = false;
    g_idle_add(
        [](gpointer ran) {
          *static_cast<bool*>(ran) = true;
          return G_SOURCE_REMOVE;
        },
        &idle_ran);
    ASSERT_TRUE(WaitUntil([&] { return idle_ran; }));
  }
  // The answer for a text comes while the entry already holds a newer one: the loop is held
  // until something (most likely that answer) is ready, then the text changes.
  entry_.set_text("olde");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!g_main_context_pending(nullptr) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  entry_.set_text("older");
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(entry_) == std::vector<std::string>{"http://older.example/other"}; }));
  changed.disconnect();
  for (const auto& [text, row] : shown) {
    EXPECT_NE(row.find(text), std::string::npos) << row << " shown for " << text;
  }
}

}  // namespace
