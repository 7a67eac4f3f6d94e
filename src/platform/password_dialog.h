#pragma once

// The password dialog of protected Libraries, its masked entry, and the program's own answers to
// the questions a Library load asks the user (platform/library_prompts.h).

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "platform/library_prompts.h"

// The program's answers: the password dialog, an error notice for a wrong password and a
// Yes/No warning for a cancel request.
class CQV_DialogLibraryPrompts : public CQV_LibraryPrompts {
 public:
  CQV_DialogLibraryPrompts();
  ~CQV_DialogLibraryPrompts() override;

  bool AskPassword(const std::string& fileName, std::string& password, bool& useNextTime) override;
  void ShowWrongPassword() override;
  bool ConfirmCancel(const std::string& prompt) override;
  void SetBusy(bool busy) override;

 private:
  struct Busy;
  std::unique_ptr<Busy> busy_;
};

// Makes sure the toolkit's C++ wrappers are ready before a widget base class is built.
struct CQV_GtkmmReady {
  CQV_GtkmmReady();
};

// An entry for secret text: it shows the mask character U+00D7 for every character and hands
// out the real text. The toolkit's own hidden-text mode keeps the real text, so typing, pasting,
// deleting a selection and undoing can never make the shown count and the text drift apart.
class CQV_PasswordEdit : private CQV_GtkmmReady, public Gtk::Entry {
 public:
  static constexpr gunichar kMaskCharacter = 0x00D7;

  CQV_PasswordEdit();
  void SetText(const std::string& text);
  std::string GetRealText() const;
};

// The modal dialog "Library Password" (dialog 193).
class CQV_LibraryPasswordDlg : private CQV_GtkmmReady, public Gtk::Dialog {
 public:
  static constexpr int kEditId = 1001;
  static constexpr int kPromptId = 1002;
  static constexpr int kUseNextTimeId = 1003;

  CQV_LibraryPasswordDlg();

  // Fills the dialog from the members, runs it modally and returns IDOK (1) or IDCANCEL (2).
  int DoModal(Gtk::Window* owner = nullptr);

  // The members: the password, the file name shown in the prompt, the use-next-time flag.
  std::string m_password;
  std::string m_fileName;
  int m_useNextTime = 0;

  // The controls, for tests.
  CQV_PasswordEdit& Edit() { return edit_; }
  Gtk::Button& OkButton() { return *ok_; }
  Gtk::Label& PromptLabel() { return prompt_; }
  Gtk::CheckButton& UseNextTimeCheck() { return useNextTime_; }

  // Copies the members into the controls (as the dialog does when it opens).
  void InitControls();

 private:
  void OnEditChanged();

  Gtk::Image icon_;
  Gtk::Label prompt_;
  Gtk::Label note_;
  CQV_PasswordEdit edit_;
  Gtk::CheckButton useNextTime_;
  Gtk::Button* ok_ = nullptr;
};
