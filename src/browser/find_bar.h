#pragma once

// The find bar of a web view: a small bar that floats over the top right corner of the page
// while the user looks for a word in it. Typing searches as the user types; Enter (or the down
// arrow button) goes to the next match, Shift+Enter (or the up arrow) to the previous one, and
// every search wraps around the page. Esc or the close button ends the search, takes the marks
// off the page and gives the focus back to it. The page stays usable while the bar is shown.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <memory>
#include <string>

class CQVH_HTMLView;

class CQV_FindBar : public Gtk::Popover {
 public:
  explicit CQV_FindBar(CQVH_HTMLView& view);

  // Shows the bar with the focus in its text, all of it selected, so typing replaces it.
  void Open();
  // Ends the search and hides the bar.
  void Close();
  bool IsOpen() const { return get_visible(); }

  // Goes to the next (or the previous) match of the text; a changed text or case switch starts
  // a new search.
  void FindNext(bool backwards);

  // What the last search answered: 1 found, 0 not found, -1 none yet or still running.
  int LastResult() const { return last_result_; }
  // How many searches have answered.
  int Answers() const { return answers_; }

  Gtk::Entry& text_entry() { return entry_; }
  Gtk::CheckButton& match_case() { return match_case_; }
  Gtk::Button& next_button() { return next_; }
  Gtk::Button& previous_button() { return previous_; }
  Gtk::Label& status_label() { return status_; }

 private:
  void Search(bool backwards, bool again);
  void ShowResult(bool found);
  bool OnKey(GdkEventKey* event);
  void PlaceOverPage();

  CQVH_HTMLView& view_;
  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Label label_{"Find:"};
  Gtk::Entry entry_;
  Gtk::Button previous_;
  Gtk::Button next_;
  Gtk::CheckButton match_case_{"Match _case", true};
  Gtk::Label status_;
  Gtk::Button close_;
  std::string searched_;  // the text of the running search
  bool searched_case_ = false;
  int last_result_ = -1;
  int answers_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};
