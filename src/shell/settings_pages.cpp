/*
 * Builds the widgets of the settings pages and moves each page's values between its m_n and m_str
 * fields and those widgets. Every OnInitDialog sets loading_, builds its controls with the
 * CQV_SettingsPage helpers, fills them from the fields and clears loading_, so that filling does
 * not count as a user change. Edits made afterwards call SetModified or EnableApply through the
 * handlers the helpers connect. OnKillActive copies the widgets back into the fields when the page
 * is left or applied, and returns false to keep the page open when a number cannot be read. Typed
 * numbers are read by ParseWholeNumber, and the bounded ones are kept in range by TakeClamped.
 */
#include "shell/settings_pages.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <limits>

#include "cabinet/web_options.h"
#include "platform/string_table.h"
#include "res/string_ids.h"

namespace {

// Error texts of number edits.
constexpr unsigned kEnterInteger = 61712;
constexpr unsigned kEnterPositiveInteger = 61719;

// The most bytes a home or search address may have.
constexpr int kMostAddressBytes = 2083;

// A dialog text with '&' before its access key becomes a label text with '_' there; "&&" is a
// plain '&' and a '_' of the text stays a plain '_'.
std::string Mnemonic(std::string_view text) {
  // Converts in one pass: "Sea&rch" becomes "Sea_rch", "A && B" becomes "A & B", and "max_len"
  // becomes "max__len", so that GTK shows the '_' instead of treating it as an access key.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // The second '&' is consumed here, so "&&&x" yields "&" followed by the access key '_x'.
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (text[i] == '_') {
      out += "__";
    } else {
      out += text[i];
    }
  }
  return out;
}

// The true asks GTK to read the '_' produced by Mnemonic as the access key. The label is aligned
// to the left edge.
Gtk::Label* MnemonicLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(Mnemonic(text), true);
  label->set_xalign(0);
  return label;
}

// Called by both the number edit and the group captions because both use these CSS classes. The
// static flag installs the provider at most once per process.
void EnsureCaptionStyle() {
  static bool done = false;
  if (done) return;
  // The flag is set before loading, so a failed load is not retried on later calls.
  done = true;
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(
        ".settings-caption { color: @theme_selected_bg_color; font-weight: bold; }"
        ".settings-caption-line { background-color: @theme_selected_bg_color; min-height: 1px; }"
        ".settings-arrow { padding: 0 2px; min-height: 0; min-width: 0; }");
  } catch (const Glib::Error&) {
    // If the CSS cannot be parsed, nothing is installed and the captions and arrows keep the
    // theme's default look.
    return;
  }
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Reading through a null check means a missing box counts as unchecked (0) rather than crashing.
int Checked(const Gtk::CheckButton* check) { return check && check->get_active() ? 1 : 0; }

}  // namespace

// Accepts only spaces or tabs around an optional sign and decimal digits. Examples: " 42 " gives
// 42, "-7" gives -7 only when allow_sign is true, and "", "+", "4x" and "1.5" give nullopt.
std::optional<int32_t> ParseWholeNumber(std::string_view text, bool allow_sign) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  bool negative = false;
  if (begin < end && (text[begin] == '-' || text[begin] == '+')) {
    if (!allow_sign) return std::nullopt;
    negative = text[begin] == '-';
    ++begin;
  }
  // A lone sign, or text that is blank after trimming, has no digits and is refused.
  if (begin == end) return std::nullopt;
  int64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // The running value is kept in int64_t so that one step past the int32_t range is still
    // representable.
    value = value * 10 + (text[i] - '0');
    // Checked at every digit, so a long run of digits can never overflow.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  // The loop allows max+1 so that "-2147483648" can be negated into range. "+2147483648" stays at
  // max+1 and is refused by the next check.
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

// ---------------------------------------------------------------------------------------------
// Number edit

CQV_NumberEdit::CQV_NumberEdit(int low, int high, bool allow_sign)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), low_(low), high_(high), sign_(allow_sign) {
  // Six characters wide, but up to 16 can be typed. Over-long or out-of-range text is caught by
  // ParseWholeNumber or by the caller's clamp, not here.
  entry_.set_width_chars(6);
  entry_.set_max_length(16);
  // Enter in the entry activates the dialog's default button. This is why the pages re-read the
  // value in OnKillActive and not only when focus leaves.
  entry_.set_activates_default(true);
  entry_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  up_.set_image_from_icon_name("pan-up-symbolic", Gtk::ICON_SIZE_MENU);
  down_.set_image_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_MENU);
  EnsureCaptionStyle();
  for (Gtk::Button* b : {&up_, &down_}) {
    b->get_style_context()->add_class("settings-arrow");
    b->set_relief(Gtk::RELIEF_NONE);
    // Keeping the arrows out of the focus chain means Tab moves from the entry straight to the
    // next control, and a click on an arrow does not take focus from the entry.
    b->set_can_focus(false);
    arrows_.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
  }
  up_.signal_clicked().connect([this] { Step(1); });
  down_.signal_clicked().connect([this] { Step(-1); });
  entry_.set_valign(Gtk::ALIGN_CENTER);
  arrows_.set_valign(Gtk::ALIGN_CENTER);
  arrows_.set_homogeneous(true);
  pack_start(entry_, Gtk::PACK_SHRINK);
  pack_start(arrows_, Gtk::PACK_SHRINK);
}

// Steps from the current number, or from low_ when the text cannot be read, and clamps to [low_,
// high_]. With 0..100, "100" plus 1 stays 100 and "abc" plus 1 becomes 1.
void CQV_NumberEdit::Step(int delta) {
  const std::optional<int32_t> now = Number();
  int64_t value = now ? *now : low_;
  value = std::clamp<int64_t>(value + delta, low_, high_);
  SetNumber(static_cast<int>(value));
  // Emitted after SetNumber, so listeners already see the new text when they read it.
  signal_stepped.emit();
}

// ---------------------------------------------------------------------------------------------
// Building blocks

void CQV_SettingsPage::AddGroupCaption(Gtk::Box& into, const std::string& text) {
  // A caption row is a bold label followed by a line that stretches to fill the rest of the width.
  // Both parts are coloured by the CSS that EnsureCaptionStyle installs.
  EnsureCaptionStyle();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* label = MnemonicLabel(text);
  label->get_style_context()->add_class("settings-caption");
  auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  line->set_valign(Gtk::ALIGN_CENTER);
  line->get_style_context()->add_class("settings-caption-line");
  row->pack_start(*label, Gtk::PACK_SHRINK);
  row->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
  row->set_margin_top(4);
  into.pack_start(*row, Gtk::PACK_SHRINK);
}

void CQV_SettingsPage::AddText(Gtk::Box& into, const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  // Wrapping at about 60 characters keeps long explanations from widening the page.
  label->set_line_wrap(true);
  label->set_max_width_chars(60);
  into.pack_start(*label, Gtk::PACK_SHRINK);
}

Gtk::CheckButton* CQV_SettingsPage::AddCheck(Gtk::Box& into, const std::string& text) {
  auto* check = Gtk::make_managed<Gtk::CheckButton>(Mnemonic(text), true);
  // The loading_ check keeps set_active calls made during OnInitDialog from marking the page as
  // modified.
  check->signal_toggled().connect([this] {
    if (!loading_) SetModified();
  });
  into.pack_start(*check, Gtk::PACK_SHRINK);
  return check;
}

std::array<Gtk::RadioButton*, 2> CQV_SettingsPage::AddRadioPair(Gtk::Box& into,
                                                                const std::string& first,
                                                                const std::string& second) {
  auto* a = Gtk::make_managed<Gtk::RadioButton>(Mnemonic(first), true);
  auto* b = Gtk::make_managed<Gtk::RadioButton>(Mnemonic(second), true);
  // Joining the group makes the two buttons exclusive: exactly one of them is active.
  b->join_group(*a);
  for (Gtk::RadioButton* r : {a, b}) {
    // A click turns one button on and the other off; only the one turned on counts.
    r->signal_toggled().connect([this, r] {
      if (!loading_ && r->get_active()) SetModified();
    });
    into.pack_start(*r, Gtk::PACK_SHRINK);
  }
  return {a, b};
}

// value points at the page field the list stands for. It is read on every change, so only a row
// that differs from the stored field marks the page as modified. Choosing the stored row again
// does not undo an earlier SetModified.
Gtk::ComboBoxText* CQV_SettingsPage::AddList(Gtk::Box& into,
                                             std::initializer_list<const char*> entries,
                                             const int* value) {
  auto* list = Gtk::make_managed<Gtk::ComboBoxText>();
  for (const char* entry : entries) list->append(entry);
  list->signal_changed().connect([this, list, value] {
    if (!loading_ && list->get_active_row_number() != *value) SetModified();
  });
  into.pack_start(*list, Gtk::PACK_SHRINK);
  return list;
}

CQV_NumberEdit* CQV_SettingsPage::AddNumber(Gtk::Box& into, const std::string& label, int low,
                                            int high, bool allow_sign, const std::string& after) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* text = MnemonicLabel(label);
  auto* edit = Gtk::make_managed<CQV_NumberEdit>(low, high, allow_sign);
  // The label's access key focuses the entry, not the arrows.
  text->set_mnemonic_widget(edit->entry());
  row->pack_start(*text, Gtk::PACK_SHRINK);
  row->pack_start(*edit, Gtk::PACK_SHRINK);
  // The optional trailing text, such as "%" on the zoom page, sits after the edit in the same row.
  if (!after.empty()) row->pack_start(*Gtk::make_managed<Gtk::Label>(after), Gtk::PACK_SHRINK);
  into.pack_start(*row, Gtk::PACK_SHRINK);
  return edit;
}

// Takes the number as typed, with no range check. When the text cannot be read, it shows the
// caller's message on the entry and returns false so the caller can keep the page open.
bool CQV_SettingsPage::TakeNumber(CQV_NumberEdit& edit, unsigned message, int32_t* value) {
  const std::optional<int32_t> number = edit.Number();
  if (!number) {
    RefuseNumber(edit.entry(), message);
    return false;
  }
  *value = *number;
  return true;
}

// Reads the edit, clamps the number into [low, high] and writes the result to *value. The page is
// marked modified only when the stored value actually changes. Example: with a range of 2..64,
// typing 100 rewrites the edit to 64 and stores 64. With quiet set, unreadable text is left alone
// without a message.
bool CQV_SettingsPage::TakeClamped(CQV_NumberEdit& edit, int low, int high, int* value,
                                   bool quiet) {
  const std::optional<int32_t> number = edit.Number();
  if (!number) {
    if (!quiet) RefuseNumber(edit.entry(), kEnterInteger);
    return false;
  }
  const int clamped = std::clamp<int>(*number, low, high);
  if (clamped != *number) {
    // Rewriting the clamped text under loading_ keeps the entry's changed handlers from treating
    // the correction as a user edit.
    loading_ = true;
    edit.SetNumber(clamped);
    loading_ = false;
  }
  if (clamped != *value) {
    *value = clamped;
    SetModified();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Libraries

void CPP_Startup::OnInitDialog() {
  // While loading_ is true, the radio and address handlers connected below ignore the set_active
  // and set_text calls made here.
  loading_ = true;
  AddGroupCaption(*this, "Startup  Library");
  startRadios = AddRadioPair(*this, "Start Brenvo without loading any Library",
                             "Start Brenvo with last Library selected");
  // The Cabinet choice is placed in an indented box to show that it belongs to the "last Library"
  // option above it.
  auto* indented = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  indented->set_margin_start(20);
  cabinetRadios = AddRadioPair(*indented, "Select always first Cabinet,Drawer and Section",
                               "Select last used Cabinet,Drawer and Section");
  pack_start(*indented, Gtk::PACK_SHRINK);
  AddGroupCaption(*this, "Default Page Content when no Library is loaded");
  homeRadios = AddRadioPair(*this, "Home page of the Internet Options", "Blank page");
  auto* addresses = Gtk::make_managed<Gtk::Grid>();
  addresses->set_row_spacing(4);
  addresses->set_column_spacing(6);
  addresses->set_margin_start(20);
  // Builds one labelled address row in the grid. The entry's length is capped at
  // kMostAddressBytes, and any typed change marks the page as modified.
  auto add_address = [&](int row, const char* text, const std::string& value) {
    auto* label = MnemonicLabel(text);
    auto* edit = Gtk::make_managed<Gtk::Entry>();
    edit->set_max_length(kMostAddressBytes);
    edit->set_text(value);
    edit->set_hexpand(true);
    edit->set_activates_default(true);
    edit->signal_changed().connect([this] {
      if (!loading_) SetModified();
    });
    label->set_mnemonic_widget(*edit);
    addresses->attach(*label, 0, row);
    addresses->attach(*edit, 1, row);
    return edit;
  };
  startPageEdit = add_address(0, "&Home address:", m_strStartPage);
  searchPageEdit = add_address(1, "Sea&rch page:", m_strSearchPage);
  pack_start(*addresses, Gtk::PACK_SHRINK);
  AddGroupCaption(*this, "Navigation in Library Tree");
  treeRadios = AddRadioPair(*this, "Show selected Page content in current window",
                            "Switch to selected Cabinet/Drawer/Section");

  // In each pair, index 1 stands for a nonzero field and index 0 for zero. OnKillActive maps the
  // pairs back the same way.
  startRadios[m_nOpenLastLibrary ? 1 : 0]->set_active(true);
  cabinetRadios[m_nOpenLastPage ? 1 : 0]->set_active(true);
  homeRadios[m_nHomeChoice ? 1 : 0]->set_active(true);
  treeRadios[m_nTreeNavigation ? 1 : 0]->set_active(true);
  // Connected only after the initial set_active calls, and then called once by hand. The handler
  // runs on both buttons' toggles, which is harmless because it only sets the sensitivity again.
  for (Gtk::RadioButton* r : startRadios) {
    r->signal_toggled().connect([this] { EnableCabinetChoice(); });
  }
  EnableCabinetChoice();
  loading_ = false;
}

void CPP_Startup::EnableCabinetChoice() {
  // Which Cabinet to show first matters only when the last Library is opened.
  const bool on = startRadios[1]->get_active();
  for (Gtk::RadioButton* r : cabinetRadios) r->set_sensitive(on);
}

bool CPP_Startup::OnKillActive() {
  // Without a window, the fields keep the values they were given and the widget pointers are not
  // read.
  if (!HasWindow()) return true;
  m_nOpenLastLibrary = startRadios[1]->get_active() ? 1 : 0;
  m_nOpenLastPage = cabinetRadios[1]->get_active() ? 1 : 0;
  m_nHomeChoice = homeRadios[1]->get_active() ? 1 : 0;
  m_nTreeNavigation = treeRadios[1]->get_active() ? 1 : 0;
  // The addresses are stored as typed, with no trimming or checking.
  m_strStartPage = startPageEdit->get_text();
  m_strSearchPage = searchPageEdit->get_text();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Queue Size

void CPP_SectionsQueue::OnInitDialog() {
  loading_ = true;
  AddGroupCaption(*this, "Active Sections Queue");
  AddText(*this,
          "The web pages of every open Section use a lot of memory. To keep memory from running "
          "low, the 'Active Sections Queue' keeps open only the Sections visited most recently.");
  AddText(*this,
          "This Queue determines the number of Views that should be preserved, from recently "
          "visited Sections. The queue will be switched off if the size is specified as 0.");
  // allow_sign is false, so "-1" cannot be parsed. This is why a refused value is reported with
  // the "positive integer" text.
  queueEdit = AddNumber(*this, "&Queue size:", 0, 100, false);
  queueEdit->SetNumber(m_nQueueSize);
  // Unlike the zoom and tab-count edits, typing in this edit marks the page as modified directly,
  // because this value is not clamped when it is taken.
  queueEdit->entry().signal_changed().connect([this] {
    if (!loading_) SetModified();
  });
  queueEdit->signal_stepped.connect([this] { SetModified(); });
  // The value is taken when the edit is left; a text that cannot be read waits for the page to
  // be left or applied, where the user is told.
  queueEdit->entry().signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        // Text that cannot be read leaves m_nQueueSize unchanged. Returning false lets GTK
        // continue its own focus-out handling.
        if (std::optional<int32_t> n = queueEdit->Number()) m_nQueueSize = *n;
        return false;
      },
      false);
  loading_ = false;
}

bool CPP_SectionsQueue::OnKillActive() {
  if (!HasWindow()) return true;
  int32_t value = 0;
  // Returning false keeps the user on this page with the message shown until the text can be read.
  if (!TakeNumber(*queueEdit, kEnterPositiveInteger, &value)) return false;
  // Sizes above the arrows' 100 are taken as typed: the size only bounds how many Sections keep
  // their pages, and nothing is made ahead for it.
  m_nQueueSize = value;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Default Browser

uint32_t CPP_DefaultBrowser::Flags() const {
  // The bit layout is 0x10000000 for the ask switch, 0x1 for HTML, 0x2 for MHTML, 0x4 for http,
  // 0x8 for https and 0x20 for shortcut. SetFlags reads the same bits, so the two functions
  // round-trip. Example: ask and https give 0x10000008.
  return (m_nAsk ? 0x10000000u : 0u) | (m_nHtml ? 0x1u : 0u) | (m_nMhtml ? 0x2u : 0u) |
         (m_nHttp ? 0x4u : 0u) | (m_nHttps ? 0x8u : 0u) | (m_nShortcut ? 0x20u : 0u);
}

void CPP_DefaultBrowser::SetFlags(uint32_t flags) {
  m_nAsk = (flags & 0x10000000u) ? 1 : 0;
  m_nHtml = (flags & 0x1u) ? 1 : 0;
  m_nMhtml = (flags & 0x2u) ? 1 : 0;
  m_nHttp = (flags & 0x4u) ? 1 : 0;
  m_nHttps = (flags & 0x8u) ? 1 : 0;
  m_nShortcut = (flags & 0x20u) ? 1 : 0;
}

void CPP_DefaultBrowser::OnInitDialog() {
  loading_ = true;
  AddGroupCaption(*this, "Default Browser");
  // The ask box is not part of the indented box, so it stays usable when the association kinds are
  // greyed.
  askCheck = AddCheck(*this, "Prompt to set Brenvo as the default browser");
  AddText(*this, "Register As Default Browser For:");
  auto* classes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  classes->set_margin_start(20);
  // The boxes are shown in a different order from the flag bits; each one is matched to its field
  // by name, not by position.
  htmlCheck = AddCheck(*classes, "HTML Document");
  shortcutCheck = AddCheck(*classes, "Internet Shortcut");
  mhtmlCheck = AddCheck(*classes, "MHTML Document");
  httpCheck = AddCheck(*classes, "Web addresses (http)");
  httpsCheck = AddCheck(*classes, "Secure web addresses (https)");
  pack_start(*classes, Gtk::PACK_SHRINK);
  askCheck->set_active(m_nAsk != 0);
  htmlCheck->set_active(m_nHtml != 0);
  shortcutCheck->set_active(m_nShortcut != 0);
  mhtmlCheck->set_active(m_nMhtml != 0);
  httpCheck->set_active(m_nHttp != 0);
  httpsCheck->set_active(m_nHttps != 0);
  // Greying only blocks the user from editing. OnKillActive still copies these boxes, so their
  // loaded values go back into the fields unchanged.
  classes->set_sensitive(m_bCanChangeClasses);
  loading_ = false;
}

bool CPP_DefaultBrowser::OnKillActive() {
  if (!HasWindow()) return true;
  m_nAsk = Checked(askCheck);
  m_nHtml = Checked(htmlCheck);
  m_nShortcut = Checked(shortcutCheck);
  m_nMhtml = Checked(mhtmlCheck);
  m_nHttp = Checked(httpCheck);
  m_nHttps = Checked(httpsCheck);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Miscellaneous

void CPP_Miscellaneous::OnInitDialog() {
  loading_ = true;
  AddGroupCaption(*this, "Script Errors");
  scriptCheck = AddCheck(*this, "&Display a notification about every script error");
  AddGroupCaption(*this, "Default &Content of New Popup Window");
  popupList = AddList(*this, {"Blank", "Home"}, &m_nPopupContent);
  popupList->set_halign(Gtk::ALIGN_START);
  AddText(*this, "Concerns to popup windows created by \"Create new WEB Popup window\" command.");
  scriptCheck->set_active(m_nScriptErrors != 0);
  // Only a stored 1 selects "Home"; any other stored value shows "Blank".
  popupList->set_active(m_nPopupContent == 1 ? 1 : 0);
  loading_ = false;
}

bool CPP_Miscellaneous::OnKillActive() {
  if (!HasWindow()) return true;
  m_nScriptErrors = Checked(scriptCheck);
  // get_active_row_number returns -1 when no row is active, and max turns that into 0, which is
  // "Blank".
  m_nPopupContent = std::max(0, popupList->get_active_row_number());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Zoom Factor

void CPP_PageZoom::OnInitDialog() {
  loading_ = true;
  AddGroupCaption(*this, "Zoom Factor");
  AddText(*this,
          "Please enter a zoom factor below, to specify how you want to see the content of "
          "internet pages.");
  AddText(*this,
          "Enter the value \"100\", when you want to see the Internet pages in it's actual "
          "size.");
  zoomEdit =
      AddNumber(*this, "&Default zoom factor for Internet pages:", kMinZoom, kMaxZoom, true, "%");
  previousCheck = AddCheck(*this, "&Use always zoom factor of previous opened web page");
  AddText(*this,
          "Hint: Before automatically resizing, the loaded web page will be first shown in it's "
          "actual size.");
  zoomEdit->SetNumber(m_nZoom);
  previousCheck->set_active(m_nUsePrevious != 0);
  // Typing offers Apply; whether the page changed is known once the value is taken.
  zoomEdit->entry().signal_changed().connect([this] {
    if (!loading_ && m_pSheet) m_pSheet->EnableApply();
  });
  zoomEdit->signal_stepped.connect(
      [this] { TakeClamped(*zoomEdit, kMinZoom, kMaxZoom, &m_nZoom, true); });
  zoomEdit->entry().signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        TakeClamped(*zoomEdit, kMinZoom, kMaxZoom, &m_nZoom, true);
        return false;
      },
      false);
  loading_ = false;
}

bool CPP_PageZoom::OnKillActive() {
  if (!HasWindow()) return true;
  // The range holds however the value is taken: Enter presses OK without leaving the edit.
  if (!TakeClamped(*zoomEdit, kMinZoom, kMaxZoom, &m_nZoom, false)) return false;
  // Read after the zoom check, so a refused zoom value leaves m_nUsePrevious unchanged as well.
  m_nUsePrevious = Checked(previousCheck);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Page-Tabs Settings

void CPP_PageTabsSettings::OnInitDialog() {
  loading_ = true;
  AddGroupCaption(*this, "&Page Tabs");
  enabledList = AddList(*this, {"Disabled", "Enabled"}, &m_nEnabled);
  enabledList->set_halign(Gtk::ALIGN_START);
  AddGroupCaption(*this, "Tab Options");
  insertCheck = AddCheck(*this, "Insert &new tab next to the current");
  switchCheck = AddCheck(*this, "S&witch automatically to new created tab");
  iconsCheck = AddCheck(*this, "Show &icons in tabs");
  siteIconsCheck = AddCheck(*this, "Show &site icons in tabs");
  // Indented to show that it depends on the icons box above it.
  siteIconsCheck->set_margin_start(20);
  closeOnHideCheck = AddCheck(*this, "&Destroy all tabs by hiding Page-Tabs");
  maxEdit =
      AddNumber(*this, "Max Pages &count in Section to (2 to 64):", CQV_WebOptions::kMinPageTabs,
                CQV_WebOptions::kMaxPageTabs, true);
  textEdit =
      AddNumber(*this, "Max tab &text length to (6 to 255):", CQV_WebOptions::kMinTabTextLength,
                CQV_WebOptions::kMaxTabTextLength, true);

  enabledList->set_active(m_nEnabled ? 1 : 0);
  insertCheck->set_active(m_nInsertNext != 0);
  switchCheck->set_active(m_nSwitchToNew != 0);
  iconsCheck->set_active(m_nShowIcons != 0);
  siteIconsCheck->set_active(m_nShowSiteIcons != 0);
  closeOnHideCheck->set_active(m_nCloseOnHide != 0);
  maxEdit->SetNumber(m_nMaxPageTabs);
  textEdit->SetNumber(m_nTabTextLength);
  // Site icons are drawn only where icons are; the box keeps its value while it is greyed.
  siteIconsCheck->set_sensitive(iconsCheck->get_active());
  iconsCheck->signal_toggled().connect(
      [this] { siteIconsCheck->set_sensitive(iconsCheck->get_active()); });
  // Either edit's step or focus-out takes both values, so a change in one edit never leaves the
  // other edit's typed text unread.
  auto take_both = [this] {
    TakeClamped(*maxEdit, CQV_WebOptions::kMinPageTabs, CQV_WebOptions::kMaxPageTabs,
                &m_nMaxPageTabs, true);
    TakeClamped(*textEdit, CQV_WebOptions::kMinTabTextLength, CQV_WebOptions::kMaxTabTextLength,
                &m_nTabTextLength, true);
  };
  for (CQV_NumberEdit* edit : {maxEdit, textEdit}) {
    // As on the zoom page, typing only enables Apply. Whether the page changed is decided by the
    // clamped values in take_both.
    edit->entry().signal_changed().connect([this] {
      if (!loading_ && m_pSheet) m_pSheet->EnableApply();
    });
    edit->signal_stepped.connect(take_both);
    edit->entry().signal_focus_out_event().connect(
        [take_both](GdkEventFocus*) {
          take_both();
          return false;
        },
        false);
  }
  loading_ = false;
}

bool CPP_PageTabsSettings::OnKillActive() {
  if (!HasWindow()) return true;
  // The tab count is checked first. If it fails, the text-length edit and the boxes are not read,
  // and the page stays open.
  if (!TakeClamped(*maxEdit, CQV_WebOptions::kMinPageTabs, CQV_WebOptions::kMaxPageTabs,
                   &m_nMaxPageTabs, false))
    return false;
  if (!TakeClamped(*textEdit, CQV_WebOptions::kMinTabTextLength, CQV_WebOptions::kMaxTabTextLength,
                   &m_nTabTextLength, false))
    return false;
  // A list with no active row counts as "Disabled".
  m_nEnabled = std::max(0, enabledList->get_active_row_number());
  m_nInsertNext = Checked(insertCheck);
  m_nSwitchToNew = Checked(switchCheck);
  m_nShowIcons = Checked(iconsCheck);
  m_nShowSiteIcons = Checked(siteIconsCheck);
  m_nCloseOnHide = Checked(closeOnHideCheck);
  return true;
}

// ---------------------------------------------------------------------------------------------
// New Tabs

void CPP_PageNewTab::OnInitDialog() {
  loading_ = true;
  AddGroupCaption(*this, "When should a new Page automatically be created ?");
  // One text per switch. Index i of checks, kTexts and m_nSwitches all refer to the same switch.
  static const char* const kTexts[kSwitchCount] = {
      "&Entering a new web address into the address bar",
      "&Selecting a web link in a toolbar or menubar",
      "Selecting external Internet shortcuts (&Mails, documents etc.)",
      "&Automatically created Popup windows by web site",
      "\"&Open in a new window\" created Popup windows",
      "&By internal command \"Create new Web Popup window\".",
      "By Internet command \"WEB Search\"",
      "By selecting Section in library tree",
      "By selecting link in Favorites tree",
      "By selecting link in History tree"};
  for (int i = 0; i < kSwitchCount; ++i) {
    checks[i] = AddCheck(*this, kTexts[i]);
    checks[i]->set_active(m_nSwitches[i] != 0);
  }
  loading_ = false;
}

bool CPP_PageNewTab::OnKillActive() {
  if (!HasWindow()) return true;
  for (int i = 0; i < kSwitchCount; ++i) m_nSwitches[i] = Checked(checks[i]);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shortcuts

void CPP_PageTabsMouse::OnInitDialog() {
  loading_ = true;
  AddGroupCaption(*this, "Mouse Click Shortcuts");
  AddText(*this,
          "You are able to assign shortcuts to some specific Page-Tab commands. Please select "
          "below, which commands should be assigned.");
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(4);
  grid->set_column_spacing(8);
  // Builds one row: a label, and a list of the six actions wrapped in a box. AddList gets the
  // field's address so that choosing the stored action is not counted as a change.
  auto add = [&](int row, const char* text, int* value) {
    auto* label = MnemonicLabel(text);
    auto* box = Gtk::make_managed<Gtk::Box>();
    Gtk::ComboBoxText* list =
        AddList(*box, {"No Action", "Close Page", "Lock Page", "Clear", "Refresh", "Stop"}, value);
    label->set_mnemonic_widget(*list);
    grid->attach(*label, 0, row);
    grid->attach(*box, 1, row);
    const int shown = *value;
    // A stored action outside 0..kLastAction is shown as "No Action". It is stored as 0 only if
    // the page is left or applied.
    list->set_active(shown >= 0 && shown <= CQV_WebOptions::kLastAction ? shown : 0);
    return list;
  };
  leftDoubleList = add(0, "Left &Double Click on Tab:", &m_nLeftDouble);
  ctrlLeftList = add(1, "Ctrl + &Left Click on Tab:", &m_nCtrlLeft);
  middleList = add(2, "&Middle Click on Tab:", &m_nMiddle);
  ctrlRightList = add(3, "Ctrl + &Right Click on Tab:", &m_nCtrlRight);
  pack_start(*grid, Gtk::PACK_SHRINK);
  loading_ = false;
}

bool CPP_PageTabsMouse::OnKillActive() {
  if (!HasWindow()) return true;
  // -1 (no row active) is stored as 0, "No Action".
  m_nLeftDouble = std::max(0, leftDoubleList->get_active_row_number());
  m_nCtrlLeft = std::max(0, ctrlLeftList->get_active_row_number());
  m_nMiddle = std::max(0, middleList->get_active_row_number());
  m_nCtrlRight = std::max(0, ctrlRightList->get_active_row_number());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Options

void CPP_Options::OnInitDialog() {
  struct Item {
    unsigned name, description;
  };
  // Each entry holds the string ids of one item's name and description. The order of entries
  // matches the index into m_nValues.
  static const Item kItems[kItemCount] = {{44139, 44140}, {44141, 44142}, {44143, 44144},
                                          {44145, 44146}, {44147, 44148}, {44149, 44150},
                                          {44151, 44152}};
  // Refreshes m_nValues through the callback, when one is set, before the rows are filled from
  // them.
  if (m_fnReadValues) m_fnReadValues();
  // Values are kept in the tree as these localised texts. GetValue turns them back into 1 or 0 by
  // comparing with IDS_YES.
  const Glib::ustring yes = LoadString(IDS_YES), no = LoadString(IDS_NO);

  choices_ = Gtk::ListStore::create(choice_columns_);
  (*choices_->append())[choice_columns_.text] = yes;
  (*choices_->append())[choice_columns_.text] = no;

  store_ = Gtk::TreeStore::create(columns_);
  // The parent row has item -1 and is not editable, so the edited handler ignores it and it
  // carries no value. Its children each hold their item index.
  Gtk::TreeRow group = *store_->append();
  group[columns_.name] = LoadString(IDS_CONFIRMATION_DIALOGS);
  group[columns_.item] = -1;
  group[columns_.editable] = false;
  for (int i = 0; i < kItemCount; ++i) {
    Gtk::TreeRow row = *store_->append(group.children());
    row[columns_.name] = LoadString(kItems[i].name);
    row[columns_.description] = LoadString(kItems[i].description);
    row[columns_.value] = m_nValues[i] ? yes : no;
    row[columns_.item] = i;
    row[columns_.editable] = true;
    // A row reference stays valid while the tree changes. GetValue uses it to find an item's row
    // by index.
    items_[i] = Gtk::TreeRowReference(store_, store_->get_path(row));
  }

  grid_.set_model(store_);
  grid_.set_headers_visible(false);
  name_column_.pack_start(name_renderer_, true);
  name_column_.add_attribute(name_renderer_.property_text(), columns_.name);
  value_column_.pack_start(value_renderer_, true);
  value_column_.add_attribute(value_renderer_.property_text(), columns_.value);
  value_column_.add_attribute(value_renderer_.property_editable(), columns_.editable);
  // Column 0 of choices_ holds the yes and no texts offered in the value cell's drop-down.
  value_renderer_.property_model() = choices_;
  value_renderer_.property_text_column() = 0;
  // Only the two choices can be picked; nothing can be typed.
  value_renderer_.property_has_entry() = false;
  value_renderer_.signal_edited().connect(
      [this](const Glib::ustring& path, const Glib::ustring& text) {
        Gtk::TreeIter it = store_->get_iter(path);
        if (!it) return;
        const int item = (*it)[columns_.item];
        // Checks the index and the chosen text before storing, so an edit on the group row, or any
        // text other than the two choices, changes nothing.
        if (item < 0 || item >= kItemCount) return;
        if (text != LoadString(IDS_YES) && text != LoadString(IDS_NO)) return;
        (*it)[columns_.value] = text;
        OnItemChanged(item);
      });
  grid_.append_column(name_column_);
  grid_.append_column(value_column_);
  grid_.expand_all();
  grid_.get_selection()->signal_changed().connect([this] {
    Gtk::TreeIter it = grid_.get_selection()->get_selected();
    // Shows the selected row's description. The group row has no description set and shows an
    // empty text.
    description_.set_text(it ? Glib::ustring((*it)[columns_.description]) : Glib::ustring());
  });

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  scroller->add(grid_);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  description_.set_xalign(0);
  description_.set_yalign(0);
  description_.set_line_wrap(true);
  description_.set_size_request(-1, 48);
  pack_start(description_, Gtk::PACK_SHRINK);
  // The names are shown whole: their column asks for the width of the longest, which the
  // grid (never scrolled sideways) asks of the page, and takes whatever room is left over.
  name_column_.set_sizing(Gtk::TREE_VIEW_COLUMN_AUTOSIZE);
  name_column_.set_expand(true);
}

// An index out of range, a dead row reference or a missing row all read as 0, the same as "no".
int CPP_Options::GetValue(int index) const {
  if (index < 0 || index >= kItemCount || !items_[index]) return 0;
  Gtk::TreeIter it = store_->get_iter(items_[index].get_path());
  if (!it) return 0;
  return Glib::ustring((*it)[columns_.value]) == LoadString(IDS_YES) ? 1 : 0;
}

bool CPP_Options::OnKillActive() {
  for (int i = 0; i < kItemCount; ++i) m_nValues[i] = GetValue(i);
  return true;
}

// Every accepted edit marks the page as modified, including one that picks the value already
// shown.
void CPP_Options::OnItemChanged(int) { SetModified(); }
