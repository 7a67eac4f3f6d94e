#pragma once

// The questions a Library load asks the user, behind an interface: the program answers them with
// its dialogs (CQV_DialogLibraryPrompts, platform/password_dialog.h), tests and tools without
// one.

#include <string>

// What a Library load asks the user.
class CQV_LibraryPrompts {
 public:
  virtual ~CQV_LibraryPrompts() = default;

  // Asks for the password of the protected Library `fileName`. `password` and `useNextTime` are
  // the dialog's state: what it opens with, and what the user left in it on OK. False when the
  // user cancelled.
  virtual bool AskPassword(const std::string& fileName, std::string& password,
                           bool& useNextTime) = 0;
  // Tells the user that the password did not open the Library.
  virtual void ShowWrongPassword() = 0;
  // Asks whether the running load should stop, with the sink's load-cancel prompt. True for Yes.
  virtual bool ConfirmCancel(const std::string& prompt) = 0;
  // Marks the time the decryption of a password candidate takes (a wait cursor).
  virtual void SetBusy(bool /*busy*/) {}
};
