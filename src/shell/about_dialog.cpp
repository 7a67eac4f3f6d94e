/*
 * Builds and runs the About box as a modal GTK dialog, with a self-painted banner above a column
 * of notices, a link and the web engine's version. CQV_BannerStatic stores what SetContent gives
 * it, and on_draw paints the background, the bottom edge, the picture and up to three text lines
 * centred as a block. DoModal fills the banner from BuildBannerLines, which reads the running
 * module's version record, then runs the dialog. The link's own handler is cut off, and only after
 * the dialog is hidden is its address handed to TheDesktop.
 */
#include "shell/about_dialog.h"

#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/main.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/layout.h>

#include <algorithm>

#include "engine/version_info.h"
#include "engine/web_browser.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/icons.h"
#include "platform/image_lists.h"
#include "platform/string_table.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "shell/desktop.h"

namespace {

// The cause with which the link's address is opened: an address handed in from outside whose
// new Page-Tab comes to the front.
constexpr unsigned kLinkOpenCause = 0x40000004;

// The banner's measures, in pixels.
constexpr int kPictureMargin = 20;  // between an edge and the picture, and the picture and text
constexpr int kTextLeftInset = 10;
constexpr int kTextRightInset = 5;
constexpr int kLineGap = 2;
constexpr int kBannerHeight = 52;

// The first line is large and heavy, the others small.
constexpr int kTitlePixelSize = 15;
constexpr int kSmallPixelSize = 11;

// COLORREF keeps red in the lowest byte and blue in the third, so this value is blue 128 with no
// red or green.
constexpr COLORREF kNavy = 0x800000;

void SetSourceColour(const Cairo::RefPtr<Cairo::Context>& cr, COLORREF colour) {
  // Cairo takes channels from 0 to 1, so each byte is divided by 255; kNavy gives (0, 0, 0.502).
  cr->set_source_rgb(GetRValue(colour) / 255.0, GetGValue(colour) / 255.0,
                     GetBValue(colour) / 255.0);
}

COLORREF WindowColour(Gtk::Widget& widget) {
  Gdk::RGBA rgba;
  Glib::RefPtr<Gtk::StyleContext> style = widget.get_style_context();
  // A theme that names no base colour gets white, the same colour a banner starts with.
  if (!style->lookup_color("theme_base_color", rgba)) return RGB(255, 255, 255);
  // Adding 0.5 before truncating rounds to the nearest byte: a channel of 0.5 gives 127.5 + 0.5,
  // which is 128.
  return RGB(static_cast<int>(rgba.get_red() * 255 + 0.5),
             static_cast<int>(rgba.get_green() * 255 + 0.5),
             static_cast<int>(rgba.get_blue() * 255 + 0.5));
}

Pango::FontDescription FontOf(Gtk::Widget& widget, int pixel_size, Pango::Weight weight) {
  Pango::FontDescription font = widget.get_pango_context()->get_font_description();
  // An absolute size is in device units, so the line is this many pixels high whatever the theme's
  // point size. Pango::SCALE turns pixels into Pango units.
  font.set_absolute_size(pixel_size * Pango::SCALE);
  font.set_weight(weight);
  return font;
}

// The text of field `index` of `text`, whose fields end at line breaks; empty when it has fewer.
std::string LineOf(const std::string& text, int index) {
  std::string field;
  ExtractSubString(field, text, index, '\n');
  return field;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The banner

CQV_BannerStatic::CQV_BannerStatic() {
  set_name("about-banner");
  // Width -1 leaves the width to the natural size. DoModal later fixes it at 340.
  set_size_request(-1, kBannerHeight);
}

void CQV_BannerStatic::SetContent(COLORREF background, unsigned bitmap_id, bool image_on_right,
                                  int alignment, Line line1, Line line2, Line line3) {
  background_ = background;
  // The old picture is dropped first, so a zero id never keeps the picture of an earlier call.
  picture_.reset();
  if (bitmap_id != 0) picture_ = LoadBitmapResource(bitmap_id);
  image_on_right_ = image_on_right;
  // Any other value, say 7, becomes kAlignLeft, so on_draw only ever sees the three known
  // alignments.
  alignment_ = (alignment == kAlignCentre || alignment == kAlignRight) ? alignment : kAlignLeft;
  lines_[0] = std::move(line1);
  lines_[1] = std::move(line2);
  lines_[2] = std::move(line3);
  // Nothing is painted here. The new content shows at the next on_draw.
  queue_draw();
}

bool CQV_BannerStatic::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  SetSourceColour(cr, background_);
  cr->paint();
  if (bottom_edge_) {
    // A sunken edge: a shadow line over a highlight line.
    cr->set_line_width(1);
    cr->set_source_rgb(0.5, 0.5, 0.5);
    // The half-pixel offsets centre each 1-pixel line on a pixel row, so the shadow fills row
    // height-2 and the highlight fills row height-1 instead of blurring over two rows each.
    cr->move_to(0, height - 1.5);
    cr->line_to(width, height - 1.5);
    cr->stroke();
    cr->set_source_rgb(1, 1, 1);
    cr->move_to(0, height - 0.5);
    cr->line_to(width, height - 0.5);
    cr->stroke();
  }

  int text_left = 0;
  int text_right = width;
  if (picture_) {
    const int picture_width = picture_->get_width();
    // With a width of 340 and a 48-pixel picture on the right, the picture starts at 340 - 20 - 48
    // = 272.
    const int picture_x = image_on_right_ ? width - kPictureMargin - picture_width : kPictureMargin;
    const int picture_y = (height - picture_->get_height()) / 2;
    Gdk::Cairo::set_source_pixbuf(cr, picture_, picture_x, picture_y);
    cr->paint();
    if (image_on_right_) {
      // Continuing that example, the text ends at 252, and after the insets it runs from 10 to
      // 247, a width of 237.
      text_right = picture_x - kPictureMargin;
    } else {
      text_left = picture_x + picture_width + kPictureMargin;
    }
  }
  text_left += kTextLeftInset;
  text_right -= kTextRightInset;
  // A banner narrower than its margins gets width 0 instead of a negative layout width.
  const int text_width = std::max(text_right - text_left, 0);

  Glib::RefPtr<Pango::Layout> layouts[3];
  int heights[3] = {0, 0, 0};
  int block = 0;
  int shown = 0;
  for (int i = 0; i < 3; ++i) {
    // An empty line gets no layout, no height and no gap, so two lines are centred as a two-line
    // block.
    if (lines_[i].text.empty()) continue;
    layouts[i] = create_pango_layout(lines_[i].text);
    if (lines_[i].font) layouts[i]->set_font_description(*lines_[i].font);
    layouts[i]->set_width(text_width * Pango::SCALE);
    // With a fixed width and end ellipsizing, a line that is too long is cut with an ellipsis
    // rather than wrapped past the banner's height.
    layouts[i]->set_ellipsize(Pango::ELLIPSIZE_END);
    layouts[i]->set_alignment(alignment_ == kAlignCentre  ? Pango::ALIGN_CENTER
                              : alignment_ == kAlignRight ? Pango::ALIGN_RIGHT
                                                          : Pango::ALIGN_LEFT);
    int line_width = 0;
    layouts[i]->get_pixel_size(line_width, heights[i]);
    // The gap is only added between shown lines. Heights 18 and 13 give a block of 18 + 2 + 13 =
    // 33.
    block += heights[i] + (shown ? kLineGap : 0);
    ++shown;
  }
  // In a 52-pixel banner that block starts at (52 - 33) / 2 = 9.
  int y = (height - block) / 2;
  for (int i = 0; i < 3; ++i) {
    if (!layouts[i]) continue;
    SetSourceColour(cr, lines_[i].colour);
    cr->move_to(text_left, y);
    layouts[i]->show_in_cairo_context(cr);
    y += heights[i] + kLineGap;
  }
  // Returning true marks the drawing as handled, so no default handler paints over the banner.
  return true;
}

// ---------------------------------------------------------------------------------------------
// The dialog

CQV_AboutDlg::CQV_AboutDlg(Gtk::Window* parent) : parent_(parent) {}

void CQV_AboutDlg::BuildBannerLines(const std::string& module_path, std::string* line1,
                                    std::string* line2) {
  CFileVersionInfo version;
  version.Read(module_path.c_str());
  const std::string product = version.GetValue("ProductVersion");
  // The version is the start of the product version and the build its end; a short or missing
  // value gives what there is.
  const std::string head = product.substr(0, std::min<std::size_t>(4, product.size()));
  const std::string tail =
      product.substr(product.size() - std::min<std::size_t>(3, product.size()));
  // Only the first two line-separated fields of the formatted text are used, so any third line is
  // dropped.
  const std::string text = FormatText(IDS_ABOUT_BANNER, version.GetValue("ProductName"), head, tail,
                                      version.GetValue("FileVersion"));
  *line1 = LineOf(text, 0);
  *line2 = LineOf(text, 1);
}

int CQV_AboutDlg::DoModal() {
  Gtk::Main::init_gtkmm_internals();
  Gtk::Dialog dialog("About Brenvo", true);
  dialog.set_name("about-dialog");
  if (parent_) {
    dialog.set_transient_for(*parent_);
    if (Glib::RefPtr<Gdk::Pixbuf> icon = parent_->get_icon()) dialog.set_icon(icon);
  }
  dialog.set_resizable(false);

  Gtk::Box* content = dialog.get_content_area();
  content->set_spacing(0);

  CQV_BannerStatic banner;
  std::string line1, line2;
  BuildBannerLines(GetModulePath(), &line1, &line2);
  // The background is the theme's base colour so the banner blends with the dialog. The empty
  // third line is never drawn, so two lines are centred.
  banner.SetContent(
      WindowColour(dialog), IDB_ABOUT_BANNER, true, CQV_BannerStatic::kAlignLeft,
      {line1, kNavy, FontOf(dialog, kTitlePixelSize, Pango::WEIGHT_HEAVY)},
      {line2, RGB(0, 0, 0), FontOf(dialog, kSmallPixelSize, Pango::WEIGHT_NORMAL)},
      {std::string(), RGB(0, 0, 0), FontOf(dialog, kSmallPixelSize, Pango::WEIGHT_NORMAL)});
  banner.set_size_request(340, kBannerHeight);
  content->pack_start(banner, Gtk::PACK_SHRINK);

  Gtk::Box body(Gtk::ORIENTATION_VERTICAL, 6);
  body.set_border_width(12);
  Gtk::Label rights("Copyright \u00a9 2026 Corvanta.\nAll rights reserved.");
  rights.set_name("rights");
  rights.set_xalign(0);
  body.pack_start(rights, Gtk::PACK_SHRINK);

  const std::string address = LoadString(IDS_MAKER_WEB_ADDRESS);
  Gtk::LinkButton link(address, address);
  link.set_name("maker-link");
  link.set_halign(Gtk::ALIGN_START);
  link.set_relief(Gtk::RELIEF_NONE);
  // The link opens nothing by itself: its page opens in a Page-Tab of the program, not in
  // whatever program the desktop gives web addresses to.
  bool link_clicked = false;
  // Connecting with false runs this handler before the default one, and returning true stops GTK
  // from handing the address to the desktop's web browser.
  link.signal_activate_link().connect(
      [&dialog, &link_clicked] {
        link_clicked = true;
        // The response ends dialog.run() just as a button would.
        dialog.response(kLinkClicked);
        return true;
      },
      false);
  body.pack_start(link, Gtk::PACK_SHRINK);

  Gtk::Label engine("Web engine: WebKitGTK " + GetWebEngineVersion());
  engine.set_name("engine-version");
  engine.set_xalign(0);
  // Selectable so the version text can be copied.
  engine.set_selectable(true);
  body.pack_start(engine, Gtk::PACK_SHRINK);

  Gtk::Label legal(
      "Warning: this program is protected by copyright law.\n"
      "Copying or passing on the program or any part of it without permission is prohibited.");
  legal.set_name("legal");
  legal.set_xalign(0);
  legal.set_line_wrap(true);
  legal.set_max_width_chars(60);
  body.pack_start(legal, Gtk::PACK_SHRINK);

  Gtk::Separator separator(Gtk::ORIENTATION_HORIZONTAL);
  body.pack_start(separator, Gtk::PACK_SHRINK);
  content->pack_start(body, Gtk::PACK_EXPAND_WIDGET);
  // The widgets are locals that outlive run(), which blocks until a response.
  content->show_all();

  Gtk::Button* ok = dialog.add_button(ConvertMnemonic(LoadString(IDS_OK)), IDOK);
  ok->set_name("ok");
  // Enter answers IDOK.
  dialog.set_default_response(IDOK);
  ok->grab_focus();

  const int response = dialog.run();
  // The dialog is hidden before the address opens, so the new Page-Tab comes to the front with no
  // modal box over it.
  dialog.hide();
  // OK, the close box and any other response all give kClosed.
  if (response != kLinkClicked || !link_clicked) return kClosed;
  // The link is still alive here, so its address is read after the run. Without a desktop nothing
  // opens, but kLinkClicked is still returned.
  if (TheDesktop) TheDesktop->OpenAddress(link.get_uri(), kLinkOpenCause);
  return kLinkClicked;
}
