#pragma once

// What the Cabinet workspace asks of the program around it (the desktop and its main window),
// which lives in a higher layer. The desktop implements this and hands it to the cabinet
// controller at start-up; every call has a harmless default so that a host implements only what
// it shows.

#include <string>

#include "cabinet/section_pages_entry.h"

class CQVO_Library;

class CabinetHost {
 public:
  virtual ~CabinetHost() = default;

  // Restarts the one-shot refresh of the address bar.
  virtual void StartAddressSync() {}
  // Rebuilds the window title; null for no page title.
  virtual void UpdateTitle(const char* page_title) { (void)page_title; }
  // Status-bar pane 1 (the text) and pane 2 (the progress bar; no border while `maximum` is 0).
  virtual void SetStatusText(const std::string& text) { (void)text; }
  virtual void SetProgress(long position, long maximum) {
    (void)position;
    (void)maximum;
  }
  virtual void SetBusyAnimation(bool on) { (void)on; }
  virtual void SetSecureIcon(bool on) { (void)on; }
  virtual void SetSecurityZone(int zone) { (void)zone; }
  // Selects the current Cabinet, Drawer and Section in the Cabinets tree.
  virtual void SyncCabinetsTree() {}
  // Whether the program is shutting down.
  virtual bool IsClosing() const { return false; }
  virtual bool IsLibraryLoaded() const { return true; }
  // Whether a Library is being loaded or unloaded just now.
  virtual bool IsLoadingLibrary() const { return false; }
  // The desktop's Sections-queue size option.
  virtual int SectionsQueueSize() const { return 10; }
  // The open Library, or null.
  virtual CQVO_Library* GetLibrary() const { return nullptr; }
  // The one-button warning; the default shows the program's warning dialog.
  virtual void ShowWarning(const std::string& text);
  // A Yes/No question with "don't show this dialog again"; the default shows the program's
  // warning dialog. True for Yes.
  virtual bool AskQuestion(const std::string& text, bool* dont_show);
};
