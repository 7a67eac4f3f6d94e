#pragma once

// The status bar of the program's frames: a row of panes, each found by its indicator id, that
// show a text, a 16-pixel icon, an icon animation or a progress bar; one pane may stretch over
// the room the others leave. CXBCGPStatusBar adds a full-width mode in which one text is shown
// across the whole bar instead of the panes (menu prompts use it).

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/drawing.h"
#include "platform/main_loop.h"

// Pane styles.
inline constexpr unsigned SBPS_NORMAL = 0x0000;
inline constexpr unsigned SBPS_NOBORDERS = 0x0100;
inline constexpr unsigned SBPS_POPOUT = 0x0200;
inline constexpr unsigned SBPS_DISABLED = 0x04000000;
inline constexpr unsigned SBPS_STRETCH = 0x08000000;

// The frame rate of a pane animation when none is given.
inline constexpr unsigned kDefaultPaneFrameRate = 500;

class CBCGPStatusBar : public Gtk::Box {
 public:
  CBCGPStatusBar();
  ~CBCGPStatusBar() override;

  // Replaces the panes by one pane per indicator id, in order, each with the normal style, no
  // text and no width. Returns false for an empty list.
  bool SetIndicators(const std::vector<unsigned>& ids);
  int GetCount() const { return static_cast<int>(panes_.size()); }
  // The index of the pane with indicator `id`, or -1.
  int CommandToIndex(unsigned id) const;
  unsigned GetItemID(int index) const;

  void SetPaneStyle(int index, unsigned style);
  unsigned GetPaneStyle(int index) const;
  // The width of the pane's text area in pixels; an icon or animation adds its own width. A
  // stretching pane takes at least this width.
  void SetPaneWidth(int index, int cx);
  int GetPaneWidth(int index) const;
  // False for an index that names no pane.
  bool SetPaneText(int index, const std::string& text);
  std::string GetPaneText(int index) const;
  // kDefaultColor gives the pane the bar's default text colour again.
  void SetPaneTextColor(int index, COLORREF colour = kDefaultColor);
  COLORREF GetPaneTextColor(int index) const;
  // A null icon removes it. Setting an icon stops an animation of the pane.
  void SetPaneIcon(int index, const Glib::RefPtr<Gdk::Pixbuf>& icon);
  // Plays the frames in turn, one every `frameRate` milliseconds, from the first. No frames
  // stops the animation and leaves the pane without a picture.
  void SetPaneAnimation(int index, std::vector<Glib::RefPtr<Gdk::Pixbuf>> frames,
                        unsigned frameRate = kDefaultPaneFrameRate);
  bool HasPaneAnimation(int index) const;
  // The frame shown now, or -1 without an animation.
  int GetPaneAnimationFrame(int index) const;
  // Gives the pane a progress bar over 0 .. total in place of its text, its fill shading from
  // `barColour` to `barEndColour` (kDefaultColor: the theme's), with the percentage written on
  // it when `displayText` is set. A total of 0 or less removes the bar.
  void EnablePaneProgressBar(int index, long total = 100, bool displayText = false,
                             COLORREF barColour = kDefaultColor,
                             COLORREF barEndColour = kDefaultColor,
                             COLORREF textColour = kDefaultColor);
  // The position, kept within 0 .. total.
  void SetPaneProgress(int index, long current);
  long GetPaneProgress(int index) const;
  bool HasPaneProgressBar(int index) const;

 protected:
  struct Pane;
  Pane* PaneAt(int index) const;
  // The pane with indicator id 0, or null.
  Pane* StretchingPane() const;
  Gtk::Stack stack_;

 private:
  void ApplyStyle(Pane& pane);
  void ApplyTextColour(Pane& pane);
  void ApplyWidth(Pane& pane);
  void ShowFrame(Pane& pane);
  static void DrawProgress(Pane& pane, const Cairo::RefPtr<Cairo::Context>& cr);

  Gtk::Box paneRow_;
  std::vector<std::unique_ptr<Pane>> panes_;
  TimerSet timers_;
};

class CXBCGPStatusBar : public CBCGPStatusBar {
 public:
  CXBCGPStatusBar();

  // Switching the mode empties the full-width text and repaints the bar.
  void SetFullWidthMode(bool on);
  bool IsFullWidthMode() const { return fullWidthMode_; }
  const std::string& GetFullWidthText() const { return fullWidthText_; }

  // The window text of the bar. In full-width mode: keeps the text (null as empty), repaints
  // the bar and returns 1. Otherwise sets the text of the stretching pane (indicator id 0) and
  // returns 0, or -1 when there is no such pane.
  int SetWindowText(const char* text);

 private:
  void ShowFullWidth();

  bool fullWidthMode_ = false;
  std::string fullWidthText_;
  Gtk::Label fullWidthLabel_;
};

// The panes of the program's main window, by indicator id in pane order: the busy animation,
// the page's status text (stretching), the download progress, the secure-page icon, a spare
// indicator and the security zone.
inline constexpr unsigned kMainFrameIndicators[] = {103, 0, 104, 106, 105, 107};

// Gives a bar set up with kMainFrameIndicators the main window's pane styles, widths and text
// colours, with `idle_picture` in the busy pane.
void SetUpMainFramePanes(CXBCGPStatusBar& bar, const Glib::RefPtr<Gdk::Pixbuf>& idle_picture);
