#pragma once

// The About box: a banner with the program's name and version, the maker's notices, the web
// engine's version and a link to the maker's web site that opens in a Page-Tab.

#include <gtkmm/drawingarea.h>
#include <pangomm/fontdescription.h>

#include <optional>
#include <string>

#include "platform/drawing.h"

namespace Gtk {
class Window;
}

// A banner that paints itself whole: a background, a picture at its left or right edge, up to
// three lines of text, each in its own font and colour, and a sunken edge along its bottom.
class CQV_BannerStatic : public Gtk::DrawingArea {
 public:
  // Alignments of the text lines.
  static constexpr int kAlignLeft = 0;
  static constexpr int kAlignCentre = 1;
  static constexpr int kAlignRight = 2;

  struct Line {
    std::string text;                            // drawn only when not empty
    COLORREF colour = 0;                         // RGB(0, 0, 0)
    std::optional<Pango::FontDescription> font;  // none: the widget's own font
  };

  CQV_BannerStatic();

  // Stores everything and repaints. A non-zero `bitmap_id` loads that bitmap resource as the
  // picture; without one (or when it cannot be loaded) no picture is drawn. An alignment other
  // than the three above is taken as left.
  void SetContent(COLORREF background, unsigned bitmap_id, bool image_on_right, int alignment,
                  Line line1, Line line2, Line line3);

  const std::string& GetLineText(int index) const { return lines_[index].text; }
  bool HasPicture() const { return static_cast<bool>(picture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  COLORREF background_ = RGB(255, 255, 255);
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  bool image_on_right_ = false;
  int alignment_ = kAlignLeft;
  Line lines_[3];
  bool bottom_edge_ = true;
};

class CQV_AboutDlg {
 public:
  // Answers of DoModal: OK or the close box, and the link (after which its page is opening).
  static constexpr int kClosed = 1;
  static constexpr int kLinkClicked = 9;

  // `parent` owns the dialog; null gives none.
  explicit CQV_AboutDlg(Gtk::Window* parent);

  // Runs the dialog. When the link was clicked its address is opened in a Page-Tab of the main
  // window, as an address handed in from outside that comes to the front.
  int DoModal();

  // The two banner lines: "<product>" and "  Version:  <first four characters of the product
  // version>,    Build:  <its last three>". A program without a version record gets empty
  // parts, the labels still shown.
  static void BuildBannerLines(const std::string& module_path, std::string* line1,
                               std::string* line2);

 private:
  Gtk::Window* parent_;
};
