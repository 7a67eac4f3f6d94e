#include "engine/web_commands.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstring>

#include "engine/web_browser.h"
#include "engine/web_engine.h"
#include "platform/desktop_launch.h"
#include "platform/dialogs.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "platform/text_codec.h"
#include "platform/text_helpers.h"

namespace {

constexpr const char* kInternationalKey = "Software\\Microsoft\\Internet Explorer\\International";

struct EncodingEntry {
  unsigned id;
  const char* label;
  const char* charset;
  bool more;  // Listed under "More".
};

// Ids follow the browser's own numbering of its encoding entries.
constexpr EncodingEntry kEncodings[] = {
    {37482, "Western European (ISO)", "ISO-8859-1", false},
    {37483, "Western European (Windows)", "windows-1252", false},
    {37484, "Unicode (UTF-8)", "UTF-8", false},
    {37485, "Central European (ISO)", "ISO-8859-2", true},
    {37486, "Central European (Windows)", "windows-1250", true},
    {37487, "Cyrillic (KOI8-R)", "KOI8-R", true},
    {37488, "Cyrillic (Windows)", "windows-1251", true},
    {37489, "Greek (ISO)", "ISO-8859-7", true},
    {37490, "Greek (Windows)", "windows-1253", true},
    {37491, "Turkish (Windows)", "windows-1254", true},
    {37492, "Hebrew (Windows)", "windows-1255", true},
    {37493, "Arabic (Windows)", "windows-1256", true},
    {37494, "Baltic (Windows)", "windows-1257", true},
    {37495, "Vietnamese (Windows)", "windows-1258", true},
    {37496, "Japanese (Shift-JIS)", "Shift_JIS", true},
    {37497, "Japanese (EUC)", "EUC-JP", true},
    {37498, "Chinese Simplified (GB2312)", "GB2312", true},
    {37499, "Chinese Traditional (Big5)", "Big5", true},
    {37500, "Korean", "EUC-KR", true},
    {37501, "Thai (Windows)", "windows-874", true},
    {37502, "Unicode (UTF-16)", "UTF-16", true},
};

// The page's properties: title, address, type and whether it came over a verified secure
// connection. Every text is the page's and goes in as plain text.
void ShowProperties(WebBrowser& browser, GtkWindow* parent) {
  WebKitWebView* view = EngineViewOf(browser);
  std::string type;
  if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view)) {
    if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
      const char* mime = webkit_uri_response_get_mime_type(response);
      if (mime) type = mime;
    }
  }
  GTlsCertificateFlags errors = GTlsCertificateFlags(0);
  GTlsCertificate* certificate = nullptr;
  bool tls = webkit_web_view_get_tls_info(view, &certificate, &errors) && certificate;
  std::string secure = !tls          ? "Not encrypted"
                       : errors == 0 ? "Encrypted (verified)"
                                     : "Encrypted (not verified)";
  GtkWidget* dialog = gtk_dialog_new_with_buttons("Properties", parent, GTK_DIALOG_MODAL, "_Close",
                                                  GTK_RESPONSE_CLOSE, nullptr);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
  const std::pair<const char*, std::string> rows[] = {{"Title:", browser.Title()},
                                                      {"Address:", browser.LocationURL()},
                                                      {"Type:", type},
                                                      {"Connection:", secure}};
  int row = 0;
  for (const auto& [name, value] : rows) {
    GtkWidget* label = gtk_label_new(name);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_text(GTK_LABEL(text), value.c_str());
    gtk_label_set_selectable(GTK_LABEL(text), TRUE);
    gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
    gtk_widget_set_halign(text, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), text, 1, row, 1, 1);
    ++row;
  }
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid);
  gtk_widget_show_all(dialog);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

bool EditingCommand(WebBrowser& browser, const char* command) {
  webkit_web_view_execute_editing_command(EngineViewOf(browser), command);
  return true;
}

bool HasPage(WebBrowser& browser) {
  return webkit_web_view_get_main_resource(EngineViewOf(browser)) != nullptr;
}

bool Always(WebBrowser&) { return true; }

// Whether the engine's editor state of the page allows an editing command now.
bool EditorAllows(WebBrowser& browser, gboolean (*allows)(WebKitEditorState*)) {
  WebKitEditorState* editor = webkit_web_view_get_editor_state(EngineViewOf(browser));
  return editor && allows(editor);
}

// The page setup the user chose last. There is one for the whole program, not one per window:
// the paper and margins are the user's, and a print of any window, the main window's or a popup
// window's, goes on the paper chosen last, as the page setup of a desktop program is kept.
GtkPageSetup*& ChosenPageSetup() {
  static GtkPageSetup* page_setup = nullptr;
  return page_setup;
}

bool RunPageSetup(WebBrowser&, int, GtkWindow* parent) {
  GtkPageSetup*& page_setup = ChosenPageSetup();
  GtkPageSetup* chosen = gtk_print_run_page_setup_dialog(parent, page_setup, nullptr);
  if (page_setup) g_object_unref(page_setup);
  page_setup = chosen;
  return true;
}

bool RunPrintPreview(WebBrowser& browser, int, GtkWindow*) {
  if (!HasPage(browser)) return false;
  // The engine has no preview: the page is printed to a PDF in the program's private temporary
  // folder, which the default viewer then shows.
  std::string folder = GetTempDirectory();
  if (folder.empty()) return false;
  std::string path = folder + "/preview-" + std::to_string(g_get_monotonic_time()) + ".pdf";
  browser.PrintToPdf(path, [path](bool ok) {
    if (!ok) return;
    std::string reason;
    if (!OpenWithDesktop(FileUriOfLocalPath(path), &reason)) {
      AfxMessageBox("The print preview \"" + path + "\" could not be shown.\n\n" + reason,
                    MB_ICONERROR);
    }
  });
  return true;
}

bool RunPrint(WebBrowser& browser, int, GtkWindow* parent) {
  if (!HasPage(browser)) return false;
  WebKitPrintOperation* operation = webkit_print_operation_new(EngineViewOf(browser));
  if (GtkPageSetup* page_setup = ChosenPageSetup())
    webkit_print_operation_set_page_setup(operation, page_setup);
  webkit_print_operation_run_dialog(operation, parent);
  g_object_unref(operation);
  return true;
}

bool RunSaveAs(WebBrowser& browser, int, GtkWindow* parent) {
  if (!HasPage(browser)) return false;
  // Nothing is saved unless the user chose a file.
  Gtk::Window* owner = parent ? Glib::wrap(parent) : nullptr;
  CFileDialogEx chooser(false, "mht", SuggestedSaveName(browser.Title()).c_str(),
                        OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, kSavePageFilter, owner);
  chooser.SetTitle("Save Web Page");
  // The page may close while the user chooses; it is looked at again only when it is alive.
  std::weak_ptr<const void> alive = browser.Watch();
  if (chooser.DoModal() != IDOK || chooser.GetPathName().empty() || alive.expired()) return true;
  std::string path = chooser.GetPathName();
  SavePageToFile(browser, path, [path](bool ok) {
    if (!ok) AfxMessageBox("The page could not be saved as \"" + path + "\".", MB_ICONERROR);
  });
  return true;
}

// The browser's own commands: whether each is available for the page shown now, and how it
// runs. An editing command is available as the page's editor state says, and runs as the
// engine's command of that name; the others answer and run with functions of their own. A
// command that shows or writes the page refuses to run without one.
struct WebCommandRow {
  int id;
  gboolean (*editor_allows)(WebKitEditorState* editor);  // or null: `available` answers
  bool (*available)(WebBrowser& browser);
  const char* editing_command;  // or null: `run` runs it
  bool (*run)(WebBrowser& browser, int input, GtkWindow* parent);
};

bool RunProperties(WebBrowser& browser, int, GtkWindow* parent) {
  if (!HasPage(browser)) return false;
  ShowProperties(browser, parent);
  return true;
}

// Clearing the selection needs one, as copying does.
bool RunClearSelection(WebBrowser& browser, int, GtkWindow*) {
  browser.RunScript("window.getSelection().removeAllRanges()");
  return true;
}

bool RunTextZoom(WebBrowser& browser, int input, GtkWindow*) {
  if (input < 0 || input > 4) return false;
  browser.SetTextSizeFactor(TextSizeFactor(input));
  return true;
}

const WebCommandRow kWebCommands[] = {
    // clang-format off
    {OLECMDID_SAVEAS,         nullptr, HasPage, nullptr, RunSaveAs},
    {OLECMDID_PRINT,          nullptr, HasPage, nullptr, RunPrint},
    {OLECMDID_PRINTPREVIEW,   nullptr, HasPage, nullptr, RunPrintPreview},
    {OLECMDID_PAGESETUP,      nullptr, Always,  nullptr, RunPageSetup},
    {OLECMDID_PROPERTIES,     nullptr, HasPage, nullptr, RunProperties},
    {OLECMDID_CUT,            webkit_editor_state_is_cut_available,   nullptr,
                              WEBKIT_EDITING_COMMAND_CUT,   nullptr},
    {OLECMDID_COPY,           webkit_editor_state_is_copy_available,  nullptr,
                              WEBKIT_EDITING_COMMAND_COPY,  nullptr},
    {OLECMDID_PASTE,          webkit_editor_state_is_paste_available, nullptr,
                              WEBKIT_EDITING_COMMAND_PASTE, nullptr},
    {OLECMDID_UNDO,           webkit_editor_state_is_undo_available,  nullptr,
                              WEBKIT_EDITING_COMMAND_UNDO,  nullptr},
    {OLECMDID_REDO,           webkit_editor_state_is_redo_available,  nullptr,
                              WEBKIT_EDITING_COMMAND_REDO,  nullptr},
    {OLECMDID_SELECTALL,      nullptr, HasPage, WEBKIT_EDITING_COMMAND_SELECT_ALL, nullptr},
    {OLECMDID_CLEARSELECTION, webkit_editor_state_is_copy_available,  nullptr,
                              nullptr, RunClearSelection},
    {OLECMDID_ZOOM,           nullptr, Always,  nullptr, RunTextZoom},
    // clang-format on
};

const WebCommandRow* FindWebCommand(int id) {
  for (const WebCommandRow& row : kWebCommands)
    if (row.id == id) return &row;
  return nullptr;
}

}  // namespace

double TextSizeFactor(int size) {
  static constexpr double kFactors[] = {0.75, 0.875, 1.0, 1.25, 1.5};
  return kFactors[std::clamp(size, 0, 4)];
}

bool QueryStatusWB(WebBrowser& browser, int id) {
  const WebCommandRow* row = FindWebCommand(id);
  if (!row) return false;
  return row->editor_allows ? EditorAllows(browser, row->editor_allows) : row->available(browser);
}

bool ExecWB(WebBrowser& browser, int id, int input, void* parent_window) {
  GtkWindow* parent =
      parent_window && GTK_IS_WINDOW(parent_window) ? GTK_WINDOW(parent_window) : nullptr;
  const WebCommandRow* row = FindWebCommand(id);
  if (!row) return false;
  if (row->editing_command) return EditingCommand(browser, row->editing_command);
  return row->run(browser, input, parent);
}

const char* EncodingCharset(unsigned id) {
  for (const EncodingEntry& entry : kEncodings) {
    if (entry.id == id) return entry.charset;
  }
  return nullptr;
}

std::vector<EncodingMenuItem> BuildEncodingMenu(const WebBrowser& browser) {
  std::string current = browser.CustomCharset();
  std::vector<EncodingMenuItem> menu;
  menu.push_back(
      {kEncodingAutoSelect, "Auto-Select", IsAutoDetectOn() ? kMenuStateChecked : 0u, {}});
  EncodingMenuItem more{0, "More", 0, {}};
  for (const EncodingEntry& entry : kEncodings) {
    EncodingMenuItem item{
        entry.id,
        entry.label,
        g_ascii_strcasecmp(current.c_str(), entry.charset) == 0 ? kMenuStateChecked : 0u,
        {}};
    (entry.more ? more.submenu : menu).push_back(std::move(item));
  }
  menu.push_back(std::move(more));
  return menu;
}

bool IsAutoDetectOn() {
  return RegReadDword(RegRoot::kCurrentUser, kInternationalKey, "AutoDetect", 0) != 0;
}

void ExecuteEncoding(WebBrowser& browser, unsigned id) {
  if (id == kEncodingAutoSelect) {
    if (!browser.CustomCharset().empty()) {
      // An encoding the user chose is in force: Auto-Select gives the page back to the
      // engine's detection, and stays on, instead of leaving the chosen one in force beside it.
      RegWriteDword(RegRoot::kCurrentUser, kInternationalKey, "AutoDetect", 1);
      browser.SetCustomCharset({});  // Reloads the page.
      return;
    }
    // On a new profile nothing has made the key yet; writing creates it, so the switch works
    // from the first use on.
    bool on = IsAutoDetectOn();
    RegWriteDword(RegRoot::kCurrentUser, kInternationalKey, "AutoDetect", on ? 0 : 1);
    browser.Refresh2(2);
    return;
  }
  const char* charset = EncodingCharset(id);
  if (charset) browser.SetCustomCharset(charset);
}

const char* const kSavePageFilter =
    "Web Archive, single file (*.mht)|*.mht;*.mhtml|Web Page, HTML only (*.htm;*.html)|"
    "*.htm;*.html|All Files|*.*||";

std::string SuggestedSaveName(const std::string& title) {
  std::string name = MakeFileNameFromTitle(title);
  // Names beginning with a dot would be hidden files.
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  return (name.empty() ? std::string("page") : name) + ".mht";
}

void SavePageToFile(WebBrowser& browser, const std::string& path, std::function<void(bool)> done) {
  std::string extension = PathExtensionPart(path);
  bool html_only = g_ascii_strcasecmp(extension.c_str(), ".htm") == 0 ||
                   g_ascii_strcasecmp(extension.c_str(), ".html") == 0;
  if (!html_only) {
    browser.SaveAsArchive(path, std::move(done));
    return;
  }
  bool started = browser.GetSource([path, done](bool ok, std::string bytes) {
    GError* error = nullptr;
    // Written beside the target and renamed over it, so a failure leaves the old file as it was.
    ok = ok &&
         g_file_set_contents_full(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error);
    if (error) g_error_free(error);
    if (done) done(ok);
  });
  if (!started && done) done(false);
}

namespace {
constexpr std::size_t kMaxSourceShown = 8u << 20;
}  // namespace

bool ShowPageSource(WebBrowser& browser, void* parent_window) {
  GtkWindow* parent =
      parent_window && GTK_IS_WINDOW(parent_window) ? GTK_WINDOW(parent_window) : nullptr;
  std::string address = browser.LocationURL();
  // The window is made when the bytes arrive; it holds only a weak reference to its owner.
  GWeakRef* owner = g_new0(GWeakRef, 1);
  g_weak_ref_init(owner, parent);
  return browser.GetSource([owner, address](bool ok, std::string bytes) {
    GtkWindow* parent = static_cast<GtkWindow*>(g_weak_ref_get(owner));
    g_weak_ref_clear(owner);
    g_free(owner);
    if (ok) {
      if (bytes.size() > kMaxSourceShown) bytes.resize(kMaxSourceShown);
      std::string text = IsValidUtf8(bytes) ? std::move(bytes) : Windows1252ToUtf8(bytes);
      GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      // The address is the page's: plain text in the caption.
      gtk_window_set_title(GTK_WINDOW(window), ("Source of " + address).c_str());
      gtk_window_set_default_size(GTK_WINDOW(window), 720, 540);
      if (parent) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
      gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
      GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
      GtkWidget* view = gtk_text_view_new();
      gtk_widget_set_name(view, "page-source");
      gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
      gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text.data(),
                               static_cast<gint>(text.size()));
      gtk_container_add(GTK_CONTAINER(scrolled), view);
      gtk_container_add(GTK_CONTAINER(window), scrolled);
      gtk_widget_show_all(window);
    }
    if (parent) g_object_unref(parent);
  });
}

bool ShowInternetOptions(void* parent_window) {
  GtkWindow* parent =
      parent_window && GTK_IS_WINDOW(parent_window) ? GTK_WINDOW(parent_window) : nullptr;
  GtkWidget* dialog =
      gtk_dialog_new_with_buttons("Internet Options", parent, GTK_DIALOG_MODAL, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
  GtkWidget* entries[2] = {gtk_entry_new(), gtk_entry_new()};
  const char* labels[2] = {"_Home page:", "_Search page:"};
  const std::string values[2] = {GetStartPage(), GetSearchPage()};
  for (int row = 0; row < 2; ++row) {
    GtkWidget* label = gtk_label_new_with_mnemonic(labels[row]);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), entries[row]);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_entry_set_text(GTK_ENTRY(entries[row]), values[row].c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entries[row]), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(entries[row]), 48);
    gtk_widget_set_hexpand(entries[row], TRUE);
    gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), entries[row], 1, row, 1, 1);
  }
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid);
  gtk_widget_show_all(dialog);
  bool changed = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    std::string home = gtk_entry_get_text(GTK_ENTRY(entries[0]));
    std::string search = gtk_entry_get_text(GTK_ENTRY(entries[1]));
    changed = SetStartPage(home) && SetSearchPage(search);
  }
  gtk_widget_destroy(dialog);
  return changed;
}
