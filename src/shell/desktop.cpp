#include "shell/desktop.h"

#include <cairomm/context.h>
#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "browser/address_bar.h"
#include "browser/page_tab_view.h"
#include "browser/url_history.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/section_pages.h"
#include "cabinet/skins.h"
#include "cabinet/web_options.h"
#include "engine/web_browser.h"
#include "library/book.h"
#include "library/chapter.h"
#include "library/images.h"
#include "library/library.h"
#include "library/library_file.h"
#include "library/link.h"
#include "library/page.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/icons.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "platform/status_bar.h"
#include "platform/string_table.h"
#include "platform/window_helpers.h"
#include "res/command_ids.h"
#include "res/menus.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "shell/about_dialog.h"
#include "shell/app.h"
#include "shell/cabinets_tree.h"
#include "shell/command_manager.h"
#include "shell/history_page.h"
#include "shell/main_frame.h"
#include "shell/popup_manager.h"
#include "shell/settings_host.h"
#include "shell/side_bar.h"

CQVO_Desktop* TheDesktop = nullptr;

int ScriptErrorNoticeSwitch() { return TheDesktop ? TheDesktop->State().scriptErrorNotice : 0; }
int NewPopupContentSwitch() { return TheDesktop ? TheDesktop->State().newPopupContent : 0; }

namespace {

constexpr unsigned kStatusPaneBusy = 0;
constexpr unsigned kStatusPaneSecure = 3;
constexpr unsigned kStatusPaneZone = 5;
constexpr COLORREF kMaskColour = RGB(255, 0, 255);

// The causes of a request for a new page that reach the desktop, and the bit that makes a new
// Page-Tab the current one.
constexpr unsigned kOpenCauseAddressBar = 0x1;
constexpr unsigned kOpenCauseExternalShortcut = 0x4;
constexpr unsigned kOpenCauseHistoryLink = 0x200;
constexpr unsigned kOpenCauseMakeCurrent = 0x40000000;

// The reserved image id -n: all bytes 0xFF but the first 32-bit word, which holds -n.
ObjectUid ReservedImageId(int n) { return ObjectUid::Make(-n); }

// One strip of `count` square images of `size` pixels, each a framed square of its own colour,
// for when the program's bitmap is not among its resources.
Glib::RefPtr<Gdk::Pixbuf> DrawImageStrip(int count, int size) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, count * size, size);
  auto cr = Cairo::Context::create(surface);
  for (int i = 0; i < count; ++i) {
    const double hue = static_cast<double>(i) / count;
    cr->set_source_rgb(0.35 + 0.5 * hue, 0.55, 0.85 - 0.5 * hue);
    cr->rectangle(i * size + 1, 1, size - 2, size - 2);
    cr->fill_preserve();
    cr->set_source_rgb(0.2, 0.2, 0.3);
    cr->set_line_width(1);
    cr->stroke();
  }
  return Gdk::Pixbuf::create(surface, 0, 0, count * size, size);
}

Glib::RefPtr<Gdk::Pixbuf> StatusPicture(unsigned bitmap) { return LoadBitmapResource(bitmap); }

// Redrawing of the tab control is off while the scope lives, also when an exception leaves it.
class RedrawOff {
 public:
  explicit RedrawOff(CCtrlTab2DEx* control) : control_(control) {
    if (control_ && control_->HasWindow()) control_->SetRedraw(false);
  }
  ~RedrawOff() {
    if (control_ && control_->HasWindow()) control_->SetRedraw(true);
  }
  RedrawOff(const RedrawOff&) = delete;
  RedrawOff& operator=(const RedrawOff&) = delete;

 private:
  CCtrlTab2DEx* control_;
};

bool ModifiersHeld(const GdkEventKey* key, bool ctrl, bool shift) {
  const bool has_ctrl = key->state & GDK_CONTROL_MASK;
  const bool has_shift = key->state & GDK_SHIFT_MASK;
  const bool has_alt = key->state & GDK_MOD1_MASK;
  return !has_alt && has_ctrl == ctrl && has_shift == shift;
}

// The top-level window that the toolkit hands `event` to. An event reported on a window that
// lies outside the widget holding the grab of its window group (a modal dialog or an open menu)
// goes to the window of the grab widget instead, as the toolkit's event dispatch does.
GtkWidget* ReceivingWindow(GdkEvent* event) {
  GtkWidget* target = gtk_get_event_widget(event);
  if (!target) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(target);
  GtkWindowGroup* group = gtk_window_get_group(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
  GtkWidget* grab = group ? gtk_window_group_get_current_grab(group) : nullptr;
  if (grab && grab != target && !gtk_widget_is_ancestor(target, grab)) {
    return gtk_widget_get_toplevel(grab);
  }
  return top;
}

// Rows shared by several of the desktop's commands.
bool NavigateToTypedAddress(CQVO_Desktop& desktop, unsigned, int) {
  desktop.NavigateToAddress(nullptr);
  return true;
}

bool EnabledAlways(CQVO_Desktop&, CCmdUI& ui) {
  ui.Enable(true);
  return true;
}

}  // namespace

std::vector<unsigned> DesktopKeyCommands() {
  std::vector<unsigned> ids;
  for (const AccelEntry& entry : DesktopKeyEntries())
    if (entry.modifiers & kAccelCtrl) ids.push_back(entry.id);
  return ids;
}

CQVO_Desktop::CQVO_Desktop() {
  Rename(LoadString(IDS_DESKTOP_NAME), true);
  TheDesktop = this;
  // The defaults of the state's values (Sections-queue size 10, library-tree navigation 1, no
  // active side-bar page, zoom 100 without the previous zoom) are those of the state record.
  // The clipboard formats of drops are registered by the drag-and-drop layer when it exists.
}

CQVO_Desktop::~CQVO_Desktop() {
  // The popup windows go first: they use the command manager and the typed-address history.
  if (m_pApp && m_pApp->PopupWindows() == m_pPopupManager.get()) m_pApp->SetPopupWindows(nullptr);
  m_pPopupManager.reset();
  DisconnectViewSettings();
  DeleteObjects();
  m_pNextCommandTarget = nullptr;
  m_pCabinetController.reset();
  BindStateRecords();
  if (m_pChildFrame && m_pTabControl &&
      m_pChildFrame->GetHostedWindow() == m_pTabControl->widget()) {
    m_pChildFrame->SetHostedWindow(nullptr);
  }
  m_pTabControl.reset();
  m_smallSystemImages.Destroy();
  m_largeSystemImages.Destroy();
  if (TheDesktop == this) TheDesktop = nullptr;
}

int CQVO_Desktop::GetTreeImage(bool) const { return 1; }

// ---------------------------------------------------------------------------------------------
// Creation

bool CQVO_Desktop::Init(CQV_App* app, CQV_MainFrame* frame, CQV_ProgressSink* sink) {
  if (!app || !frame) return false;
  m_pApp = app;
  m_pMainFrame = frame;
  m_pChildFrame = frame->GetDesktopChildFrame();
  m_pStatusBar = &frame->GetStatusBar();
  m_pAddressCombo = frame->GetAddressCombo();
  if (!CreateSystemImageLists()) {
    app->Prompts().Message(nullptr, LoadString(IDS_SYSTEM_IMAGE_LIST_FAILED),
                           LoadString(IDS_APP_TITLE), MB_ICONWARNING);
    return false;
  }
  LoadObjectTypeImages();
  SetupStatusBar();
  ConnectViewSettings();
  if (!CreateTabControl() || !CreateDesktopObjects(sink)) {
    m_pTabControl.reset();
    return false;
  }
  m_pCabinetController = std::make_unique<CQV_CabinetController>();
  if (!m_pCabinetController->Attach(this, m_pTabControl.get(), m_pChildFrame)) {
    m_pCabinetController.reset();
    m_pTabControl.reset();
    return false;
  }
  BindStateRecords();
  // Commands the desktop does not take go on to the cabinet controller.
  m_pNextCommandTarget = m_pCabinetController.get();
  // The popup browser windows' manager, which the close query asks about them.
  m_pPopupManager = std::make_unique<CQV_PopupManager>();
  m_pApp->SetPopupWindows(m_pPopupManager.get());
  LoadState();
  return true;
}

void CQVO_Desktop::ConnectViewSettings() {
  // Every web view reads these when it needs them, so a change in the settings sheet reaches
  // the next page that loads and the next script error, in every view, without telling them.
  CQV_WEBView::SetZoomDefaultsProvider([this] {
    return CQV_WEBView::ZoomDefaults{m_state.zoomFactor, m_state.usePreviousZoom != 0};
  });
  CQVH_HTMLControlSite::SetScriptErrorNoticeSwitch([] { return ScriptErrorNoticeSwitch() != 0; });
  SetDownloadProgressListener([this](const DownloadReport& report) { OnDownloadReport(report); });
  m_bViewSettingsConnected = true;
}

void CQVO_Desktop::DisconnectViewSettings() {
  if (!m_bViewSettingsConnected) return;
  m_bViewSettingsConnected = false;
  CQV_WEBView::SetZoomDefaultsProvider({});
  CQVH_HTMLControlSite::SetScriptErrorNoticeSwitch({});
  SetDownloadProgressListener({});
  m_downloads.clear();
  m_pDownloadNotice.reset();
}

void CQVO_Desktop::OnDownloadReport(const DownloadReport& report) {
  if (report.state == DownloadReport::State::kRunning) {
    m_downloads[report.id] = report.progress;
  } else {
    m_downloads.erase(report.id);
  }
  // The pane shows the part done of all running downloads together; once none runs, it is free
  // for the pages' progress again.
  if (m_downloads.empty()) {
    ShowProgressPane(0, 0, false);
  } else {
    double done = 0;
    for (const auto& [id, part] : m_downloads) done += part;
    ShowProgressPane(static_cast<long>(done * 100 / static_cast<double>(m_downloads.size())), 100,
                     true);
  }
  if (report.state != DownloadReport::State::kFinished &&
      report.state != DownloadReport::State::kFailed) {
    return;  // Still running, or cancelled by the user, who knows.
  }
  // One notice says how the latest download ended; it is not modal and stays until closed.
  const bool saved = report.state == DownloadReport::State::kFinished;
  std::string name = report.destination.empty() ? report.uri : report.destination;
  std::string detail =
      saved ? "The file was saved as " + report.destination + "."
            : "The file from " + report.uri + " could not be saved" +
                  (report.destination.empty() ? std::string() : " as " + report.destination) +
                  (report.error.empty() ? std::string(".") : ": " + report.error + ".");
  SetStatusText(saved ? "Download complete: " + name : "Download failed: " + name);
  if (!m_pDownloadNotice) {
    // The texts go in as plain text, never as markup: the address and the error come from
    // outside.
    m_pDownloadNotice = std::make_unique<Gtk::MessageDialog>("", false, Gtk::MESSAGE_INFO,
                                                             Gtk::BUTTONS_CLOSE, false);
    m_pDownloadNotice->signal_response().connect([this](int) { m_pDownloadNotice->hide(); });
    if (m_pMainFrame) m_pDownloadNotice->set_transient_for(*m_pMainFrame);
  }
  m_pDownloadNotice->property_message_type() = saved ? Gtk::MESSAGE_INFO : Gtk::MESSAGE_WARNING;
  m_pDownloadNotice->set_message(saved ? "The download is complete." : "The download failed.");
  m_pDownloadNotice->set_secondary_text(detail);
  m_pDownloadNotice->show();
}

bool CQVO_Desktop::CreateSystemImageLists() {
  // The shell's system image lists become two lists of theme icons, starting with the
  // program's own icon; they hand out indexes as file icons are asked for.
  if (!m_smallSystemImages.IsCreated() &&
      !m_smallSystemImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 10)) {
    return false;
  }
  if (!m_largeSystemImages.IsCreated() &&
      !m_largeSystemImages.Create(32, 32, ILC_COLOR32 | ILC_MASK, 0, 10)) {
    return false;
  }
  if (m_smallSystemImages.GetImageCount() == 0) {
    m_smallSystemImages.Add(LoadNamedIcon("web-browser", 16));
    m_largeSystemImages.Add(LoadNamedIcon("web-browser", 32));
  }
  return m_smallSystemImages.GetImageCount() > 0 && m_largeSystemImages.GetImageCount() > 0;
}

void CQVO_Desktop::SetupStatusBar() {
  if (m_pStatusBar) SetUpMainFramePanes(*m_pStatusBar, StatusPicture(IDB_STATUS_IDLE));
}

bool CQVO_Desktop::CreateTabControl() {
  auto control = std::make_unique<CCtrlTab2DEx>(false);
  control->focus_flags = 7;
  control->keep_focus = 1;
  control->measure_vertical_on_store = 0;
  if (!control->Create(Rect{0, 0, 500, 500}, kDesktopChildFrameId)) return false;
  if (m_pChildFrame && control->widget()) m_pChildFrame->SetHostedWindow(control->widget());
  control->SetFrameJoinsRow(true);
  control->SetFrameColor(RGB(224, 208, 224));
  control->SetDrawerRowBkColor(kDefaultColor);
  control->SetSectionRowBkColor(RGB(193, 164, 198));
  control->SetDrawerMargin(5);
  control->SetSectionMargin(5);
  control->SetFrameOption(1);
  control->SetDrawerTabBkColor(RGB(192, 220, 192));
  control->SetSectionTabBkColor(RGB(192, 220, 192));
  // The values without a setter of their own go in through the appearance record.
  CCtrlTab2DSettings settings;
  control->GetSettings(settings);
  settings.bDrawerGradientBk = 1;
  settings.bSectionGradientBk = 1;
  settings.clrDrawerSelTabBk = RGB(255, 160, 160);
  settings.clrSectionSelTabBk = RGB(255, 160, 160);
  control->SetSettings(settings, false, false);
  m_pTabControl = std::move(control);
  return true;
}

bool CQVO_Desktop::AddBuiltInImages() {
  if (!m_pImages) return false;
  static constexpr int kIds[] = {-20, -19, -18, -1, -2, -3, -4, -5, -6, -7, -8};
  ObjectUid ids[std::size(kIds)];
  for (std::size_t i = 0; i < std::size(kIds); ++i) ids[i] = ReservedImageId(-kIds[i]);
  auto large = LoadBitmapResource(IDB_BUILTIN_IMAGES_LARGE);
  auto small = LoadBitmapResource(IDB_BUILTIN_IMAGES_SMALL);
  if (!large || !small) {
    large = DrawImageStrip(static_cast<int>(std::size(kIds)), 32);
    small = DrawImageStrip(static_cast<int>(std::size(kIds)), 16);
  }
  if (!m_pImages->AddStrip(static_cast<int>(std::size(kIds)), ids, large, small, kMaskColour)) {
    return false;
  }
  SetModified();
  return true;
}

bool CQVO_Desktop::CreateDesktopObjects(CQV_ProgressSink* sink) {
  if (sink) {
    sink->SetTitleText(IDS_CREATING_OBJECTS);
    sink->SetStatusText(IDS_PLEASE_WAIT);
  }
  auto fail = [this](unsigned first_message) {
    CQV_AppPrompts& prompts = m_pApp->Prompts();
    if (first_message) {
      prompts.Message(nullptr, LoadString(first_message), LoadString(IDS_APP_TITLE),
                      MB_ICONWARNING);
    }
    ReleaseDesktopObjects();
    prompts.Message(nullptr, LoadString(IDS_DESKTOP_OBJECTS_FAILED), LoadString(IDS_APP_TITLE),
                    MB_ICONWARNING);
    return false;
  };
  m_pImages.reset();
  m_pImages = std::make_unique<CQV_Images>();
  if (!m_pImages->Create(16, 16, 32, 32, ILC_COLOR32 | ILC_MASK, 0, 10) ||
      !(SetImages(m_pImages.get()), AddBuiltInImages())) {
    return fail(IDS_GRAPHICS_OBJECTS_FAILED);
  }
  m_pSkinManager = std::make_unique<CQVO_SkinManager>();
  if (!m_pSkinManager->CreateDefaultSkin(this)) return fail(0);
  m_pLinkManager = std::make_unique<CQVO_LinkManager>();
  if (!m_pLinkManager->AttachToParent(this)) return fail(0);
  SetLinkManager(m_pLinkManager.get());
  m_pCommandManager = std::make_unique<CQV_CommandManager>();
  if (!m_pCommandManager->Init(this)) return fail(0);
  if (m_pMainFrame) {
    m_pCommandManager->ResetWebToolbar(IDR_TOOLBAR_WEB, m_pMainFrame->GetWebToolbar());
    m_pCommandManager->ResetAddressBar(IDR_TOOLBAR_ADDRESS, m_pMainFrame->GetAddressBar());
    // The user's own toolbar buttons, kept from the last run, in place of the default ones.
    m_pMainFrame->ApplyToolbarLayout();
  }
  m_pOptions = std::make_unique<CQV_WebOptions>();
  m_pOptions->Init();
  SetWebOptionsInstance(m_pOptions.get());
  BindStateRecords();
  m_pLibrary = std::make_unique<CQVO_Library>(nullptr);
  if (!m_pLibrary->AttachToRoot(this)) return fail(0);
  m_pUrlHistory = std::make_unique<CQV_URLHistory>();
  if (!m_pUrlHistory->Create()) return fail(IDS_URL_HISTORY_FAILED);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The desktop state

bool CQVO_Desktop::LoadState() {
  std::string data;
  if (!ReadBinaryValue(kOptionsKeyPath, kDesktopValueName, &data)) return false;
  ArchiveReader reader(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  return Serialize(reader);
}

bool CQVO_Desktop::SaveState() {
  ArchiveWriter writer;
  Serialize(writer);
  if (writer.bytes().empty()) return false;
  const auto& bytes = writer.bytes();
  return RegWriteValue(HKEY_CURRENT_USER, kOptionsKeyPath, kDesktopValueName, REG_BINARY,
                       bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void CQVO_Desktop::BindStateRecords() {
  m_state.Bind(m_pOptions.get(),
               m_pCabinetController ? &m_pCabinetController->ViewState() : nullptr);
}

void CQVO_Desktop::Serialize(ArchiveWriter& archive) {
  if (m_pCabinetController) m_pCabinetController->CaptureViewState();
  if (m_pTabControl) m_pTabControl->GetSettings(m_state.appearance);
  // The side bar's current page when it has one; otherwise the page read at start-up goes back
  // unchanged, so a run that never showed the side bar does not lose the user's choice.
  const int32_t read_page = m_state.activeSideBarPage;
  if (m_nCurrentSideBarPage >= 0) m_state.activeSideBarPage = m_nCurrentSideBarPage;
  const int32_t library_open = m_state.libraryOpen;
  if (m_nLibraryOpenAtNextStart >= 0) m_state.libraryOpen = m_nLibraryOpenAtNextStart;
  m_state.Write(archive);
  m_state.activeSideBarPage = read_page;
  m_state.libraryOpen = library_open;
}

bool CQVO_Desktop::Serialize(ArchiveReader& archive) {
  const bool whole = m_state.Read(archive);
  if (m_state.appearanceRead && m_pTabControl) {
    m_pTabControl->SetSettings(m_state.appearance, false, false);
  }
  if (m_pCabinetController && m_pCabinetController->SectionQueue()) {
    m_pCabinetController->SectionQueue()->SetLimit(m_state.sectionsQueueSize);
  }
  // The next Library opens at the Drawer and Section read (its first ones unless the user wants
  // the last page again).
  if (m_pCabinetController) {
    const CQV_CabinetViewState& view = m_pCabinetController->ViewState();
    m_pCabinetController->SetSavedSelection(view.currentDrawer, view.currentSection);
  }
  return whole;
}

void CQVO_Desktop::DeleteObjects() {
  timers_.KillAll();
  m_nAddressSyncTimer = 0;
  if (m_pCabinetController) m_pCabinetController->DetachAll();
  // The Cabinets tree's rows point at the Library's objects.
  ClearCabinetsTree();
  if (m_favoritesStore) m_favoritesStore->clear();
  ReleaseDesktopObjects();
}

void CQVO_Desktop::ReleaseDesktopObjects() {
  // The one order in which the objects go, whether they were all made or their making stopped
  // half-way: the Library's objects refer to the link manager, the options and the images.
  m_pLibrary.reset();
  m_pLinkManager.reset();
  SetLinkManager(nullptr);
  SetWebOptionsInstance(nullptr);
  m_pOptions.reset();
  // The state's values are read from the options while they exist.
  BindStateRecords();
  // Skins hold images, so the image store goes after them.
  m_pSkinManager.reset();
  SetImages(nullptr);
  m_pImages.reset();
  // The typed addresses are written to the profile as the history goes.
  if (m_pAddressCombo) m_pAddressCombo->SetHistory(nullptr);
  if (m_pUrlHistory) {
    m_pUrlHistory->Close();
    m_pUrlHistory.reset();
  }
  m_pCommandManager.reset();
}

bool CQVO_Desktop::IsClosing() const { return m_pApp && m_pApp->IsClosing(); }

bool CQVO_Desktop::IsLoadingLibrary() const { return m_pApp && m_pApp->IsLoading(); }

ObjectUid CQVO_Desktop::GetDefaultImageId(const CQVO_BaseObject* object) {
  if (!object) return ObjectUid{};
  switch (object->GetTypeCode()) {
    case QVO_TYPE_CABINET:
      return ReservedImageId(1);
    case QVO_TYPE_DRAWER:
      return ReservedImageId(2);
    case QVO_TYPE_SECTION:
      return ReservedImageId(3);
    case QVO_TYPE_RESERVED_1:
      return ReservedImageId(5);
    case QVO_TYPE_RESERVED_2:
      return ReservedImageId(6);
    case QVO_TYPE_RESERVED_29:
      return ReservedImageId(7);
    case QVO_TYPE_SKIN:
      return ReservedImageId(8);
    default:
      return ObjectUid{};
  }
}

CQVO_Book* CQVO_Desktop::FindCabinetByUid(const ObjectUid& uid, bool first) const {
  if (!m_pLibrary) return nullptr;
  if (uid.IsZero() && first) {
    return dynamic_cast<CQVO_Book*>(m_pLibrary->GetChildAt(0));
  }
  return dynamic_cast<CQVO_Book*>(m_pLibrary->FindChildByUid(uid));
}

void CQVO_Desktop::SetSectionsQueueSize(int size) {
  m_state.sectionsQueueSize = CheckedSectionsQueueSize(size);
  if (m_pCabinetController && m_pCabinetController->SectionQueue()) {
    m_pCabinetController->SectionQueue()->SetLimit(m_state.sectionsQueueSize);
  }
}

void CQVO_Desktop::SetPageSwitches(int32_t script_error_notice, int32_t new_popup_content) {
  m_state.scriptErrorNotice = script_error_notice;
  m_state.newPopupContent = new_popup_content;
}

void CQVO_Desktop::SetZoomDefaults(int32_t zoom_factor, int32_t use_previous_zoom) {
  m_state.zoomFactor = CheckedZoomFactor(zoom_factor);
  m_state.usePreviousZoom = use_previous_zoom;
}

void CQVO_Desktop::ShowSettings() {
  {
    CQV_SettingsHost host(TheDefaultBrowserAccess());
    host.RunSheet(this, m_pMainFrame);
  }
  // Everything the sheet changed in the desktop, the options and the cabinet controller is
  // stored at once.
  SaveState();
}

void CQVO_Desktop::HoldSectionWindows(bool hold) {
  if (m_pCabinetController) m_pCabinetController->HoldSectionWindows(hold);
  if (!hold) GoHomeWhenShown();
}

void CQVO_Desktop::GoHomeWhenShown() {
  if (!m_bGoHomePending || !m_pCabinetController) return;
  CQV_SectionPages* pages = m_pCabinetController->CurrentSectionPages();
  CQV_WEBView* view = pages ? pages->CurrentView() : nullptr;
  if (!view || !view->browser()) return;
  m_bGoHomePending = false;
  view->browser()->GoHome();
}

void CQVO_Desktop::ApplyVisualStyle() {
  if (!m_pTabControl) return;
  CCtrlTab2DSettings settings;
  m_pTabControl->GetSettings(settings);
  m_pTabControl->SetDrawerRowBkColor(settings.clrDrawerRowBk);
}

void CQVO_Desktop::OnSysColorChange() {
  if (!m_pTabControl) return;
  // The Drawer row takes the new theme's colour and its gradient towards the theme's second tab
  // colour, switched on again if it had been switched off.
  m_pTabControl->SetDrawerRowBkColor(kDefaultColor);
  m_pTabControl->DrawerRow().SetGradient(true, GetVisualStyleTabColor(true));
  if (m_pCabinetController) m_pCabinetController->ResetTabColors();
}

// ---------------------------------------------------------------------------------------------
// Keys and commands

bool CQVO_Desktop::PreTranslateMessage(GdkEvent* event) {
  if (!event || !m_pMainFrame || m_pMainFrame->IsWindowDestroyed()) return false;
  // Only what the main window itself receives: a key typed while a modal dialog is up belongs
  // to that dialog, even when the display reports it on the main window.
  if (ReceivingWindow(event) != GTK_WIDGET(m_pMainFrame->gobj())) return false;
  // The mouse shortcuts of Page-Tabs belong to the cabinet controller, once it is attached.
  if (event->type != GDK_KEY_PRESS) return false;
  // No key is handled while a menu is open: the menu has the keys.
  if (GtkWidget* grab = gtk_grab_get_current(); grab && GTK_IS_MENU_SHELL(grab)) return false;
  const GdkEventKey* key = &event->key;
  const bool alt = key->state & GDK_MOD1_MASK;
  const unsigned keyval = key->keyval;
  if (keyval == GDK_KEY_Escape && m_pAddressCombo && m_pAddressCombo->IsDroppedDown()) {
    m_pAddressCombo->CloseUp();
    return true;
  }
  if (keyval == GDK_KEY_F4) {
    // F4 with any modifiers opens the address list; Ctrl+F4 never reaches the accelerators.
    PostCall([] { Dispatch(ID_ADDRESS_DROP_DOWN, kCommandFromAccelerator); });
    return true;
  }
  if (keyval == GDK_KEY_F11) {
    ToggleFullScreen();
    return true;
  }
  const unsigned upper = gdk_keyval_to_upper(keyval);
  if (alt) {
    // Alt and the address label's letter: the whole address, ready to be typed over.
    const bool ctrl = key->state & GDK_CONTROL_MASK;
    if (!ctrl && m_pCommandManager && m_pAddressCombo &&
        upper == static_cast<unsigned>(m_pCommandManager->AddressMnemonic())) {
      CQV_AddressEdit& edit = m_pAddressCombo->GetEditCtrl();
      edit.grab_focus();
      edit.select_region(0, -1);
      return true;
    }
    return false;
  }
  for (const AccelEntry& entry : DesktopKeyEntries()) {
    // F11 was taken above; the table's other keys all go with Ctrl.
    if (!(entry.modifiers & kAccelCtrl) || entry.key != upper) continue;
    if (!ModifiersHeld(key, true, (entry.modifiers & kAccelShift) != 0)) continue;
    // The key is the program's only when a handler takes its command; otherwise it goes on to
    // the page, which may have a use for it.
    if (!IsCommandEnabled(entry.id)) return false;
    return Dispatch(entry.id, kCommandFromAccelerator);
  }
  return false;
}

// The desktop's own commands. A command without a row, and the state of a command whose row
// has no `update`, are the next link's: the Cabinet controller, which asks the current view for
// the page's commands and their marks.
const CQVO_Desktop::CommandRow CQVO_Desktop::kCommandTable[] = {
    {ID_APP_EXIT, ID_APP_EXIT,
     [](CQVO_Desktop& d, unsigned, int) {
       if (d.m_pMainFrame) d.m_pMainFrame->PostSysCommand(SC_CLOSE);
       return true;
     },
     nullptr},
    {ID_APP_ABOUT, ID_APP_ABOUT,
     [](CQVO_Desktop& d, unsigned, int) {
       d.ShowAbout(nullptr);
       return true;
     },
     nullptr},
    {ID_ADDRESS_DROP_DOWN, ID_ADDRESS_DROP_DOWN,
     [](CQVO_Desktop& d, unsigned, int) {
       if (d.m_pAddressCombo) d.m_pAddressCombo->ToggleDropDown();
       return true;
     },
     [](CQVO_Desktop& d, CCmdUI& ui) {
       ui.Enable(d.m_pAddressCombo != nullptr);
       return true;
     }},
    {ID_GO, ID_GO, NavigateToTypedAddress, nullptr},
    {ID_ADDRESS_COMBO, ID_ADDRESS_COMBO, NavigateToTypedAddress, EnabledAlways},
    {ID_NAVIGATE, ID_NAVIGATE, NavigateToTypedAddress, EnabledAlways},
    {ID_VIEW_FULL_SCREEN, ID_VIEW_FULL_SCREEN,
     [](CQVO_Desktop& d, unsigned, int) {
       d.ToggleFullScreen();
       return true;
     },
     [](CQVO_Desktop& d, CCmdUI& ui) {
       return AnswerCommandUI(ui, true, d.m_nFullScreen ? 1 : 0);
     }},
    {ID_SETTINGS, ID_SETTINGS,
     [](CQVO_Desktop& d, unsigned, int) {
       d.ShowSettings();
       return true;
     },
     EnabledAlways},
    // Greyed while as many popup windows are open as may be.
    {ID_NEW_POPUP_BROWSER, ID_NEW_POPUP_BROWSER,
     [](CQVO_Desktop& d, unsigned, int) {
       if (d.m_pPopupManager) d.m_pPopupManager->CreateEmptyPopup(true);
       return true;
     },
     [](CQVO_Desktop& d, CCmdUI& ui) {
       return AnswerCommandUI(ui, d.m_pPopupManager && d.m_pPopupManager->GetPopupCount() <
                                                           CQV_PopupManager::MaxPopups());
     }},
    {ID_PAGETAB_NEXT, ID_PAGETAB_PREVIOUS,
     [](CQVO_Desktop& d, unsigned id, int) {
       return d.SwitchPageTab(id == ID_PAGETAB_NEXT ? 1 : -1);
     },
     [](CQVO_Desktop& d, CCmdUI& ui) {
       CQV_SectionPages* pages =
           d.m_pCabinetController ? d.m_pCabinetController->CurrentSectionPages() : nullptr;
       ui.Enable(pages && pages->PageTabCount() > 1);
       return true;
     }},
    // The page the side bar shows is ticked, from the start: it shows its first page before
    // anyone has chosen one. The page is shown here and the command passed on; it is taken
    // whatever the rest of the chain does.
    {ID_SIDE_BAR_PAGE_FIRST, ID_SIDE_BAR_PAGE_LAST,
     [](CQVO_Desktop& d, unsigned id, int source) {
       if (!d.m_pMainFrame) return d.PassCommandOn(id, source);
       if (!d.m_pMainFrame->IsControlBarVisible(kSideBarId))
         d.m_pMainFrame->ShowControlBar(kSideBarId, true);
       d.ShowSideBarPage(static_cast<int>(id - ID_SIDE_BAR_PAGE_FIRST));
       d.PassCommandOn(id, source);
       return true;
     },
     [](CQVO_Desktop& d, CCmdUI& ui) {
       const int shown = d.m_pMainFrame ? d.m_pMainFrame->GetSideBar().GetActivePage() : -1;
       return AnswerCommandUI(ui, true,
                              shown == static_cast<int>(ui.m_nID - ID_SIDE_BAR_PAGE_FIRST));
     }},
};

bool CQVO_Desktop::PassCommandOn(unsigned id, int source) {
  return m_pNextCommandTarget ? m_pNextCommandTarget->OnCommand(id, source) : false;
}

bool CQVO_Desktop::OnCommand(unsigned id, int source) {
  id &= 0xFFFF;
  const CommandRow* row = FindCommandRow(kCommandTable, id);
  return row ? row->run(*this, id, source) : PassCommandOn(id, source);
}

void CQVO_Desktop::UpdateCommandUI(CCmdUI& ui) {
  const CommandRow* row = FindCommandRow(kCommandTable, ui.m_nID);
  if (row && row->update && row->update(*this, ui)) return;
  if (m_pNextCommandTarget) m_pNextCommandTarget->OnUpdateCommandUI(ui);
}

bool CQVO_Desktop::SwitchPageTab(int step) {
  CQV_SectionPages* pages =
      m_pCabinetController ? m_pCabinetController->CurrentSectionPages() : nullptr;
  if (!pages || pages->PageTabCount() < 2) return false;
  const int count = pages->PageTabCount();
  const int current = std::max(pages->CurrentIndex(), 0);
  pages->SelectPageTab(((current + step) % count + count) % count);
  return true;
}

void CQVO_Desktop::NavigateToAddress(const char* text) {
  std::string address = text ? text : "";
  if (address.empty() && m_pAddressCombo) address = m_pAddressCombo->GetEditCtrl().get_text();
  if (address.empty()) return;
  // Only what the user typed is recorded, not an address chosen from the list.
  if (!text && m_pAddressCombo && m_pAddressCombo->GetEditCtrl().IsTyped()) {
    if (m_pUrlHistory) m_pUrlHistory->AddURL(address);
    m_pAddressCombo->GetEditCtrl().ClearTyped();
  }
  CQV_CabinetController* controller = m_pCabinetController.get();
  if (!controller) return;
  if (controller->PageTabsEnabled() && NewPageTabSwitchOn(kOpenCauseAddressBar)) {
    // A Page-Tab that shows nothing is used instead of opening another one beside it.
    CQV_SectionPages* section = controller->CurrentSectionPages();
    CQV_WEBView* view = section ? section->CurrentView() : nullptr;
    if (view && view->IsBlank()) {
      view->NavigateLink(address, std::string(), std::string());
    } else if (section) {
      section->NewPageTab(-1, NewPageTabKind::kAddress, address);
    }
    return;
  }
  controller->NavigateCurrent(address);
}

void CQVO_Desktop::OpenAddress(const std::string& text, unsigned cause) {
  CQV_CabinetController* controller = m_pCabinetController.get();
  if (!controller || text.empty()) return;
  // Only the external-shortcut and History causes have a switch of their own; any other cause
  // always uses the current Page-Tab.
  const unsigned kind = cause & 0xFFFF;
  const bool switch_on = (kind == kOpenCauseExternalShortcut || kind == kOpenCauseHistoryLink) &&
                         NewPageTabSwitchOn(kind);
  CQV_SectionPages* section = controller->CurrentSectionPages();
  if (!controller->PageTabsEnabled() || controller->IsCurrentPageBlank() || !switch_on ||
      !section) {
    controller->NavigateCurrent(text);
    return;
  }
  // A caller may ask for the new Page-Tab to come to the front whatever the option says; the
  // option is lent for this one request and given back untouched.
  CQV_WebOptions* options = m_pOptions.get();
  const bool lend_switch = (cause & kOpenCauseMakeCurrent) && options && !options->switchToNewTab;
  if (lend_switch) options->switchToNewTab = 1;
  section->NewPageTab(-1, NewPageTabKind::kAddress, text);
  if (lend_switch) options->switchToNewTab = 0;
}

void CQVO_Desktop::ShowAbout(Gtk::Window* owner) {
  CQV_AboutDlg dialog(owner ? owner : m_pMainFrame);
  dialog.DoModal();
}

bool CQVO_Desktop::NewPageTabSwitchOn(unsigned cause) const {
  if (!m_pOptions) return false;
  for (int i = 0; i < CQV_WebOptions::kNewTabSwitchCount; ++i) {
    if (cause == (1u << i)) return m_pOptions->newTabSwitches[i] != 0;
  }
  return false;
}

void CQVO_Desktop::StartAddressSync() {
  if (!m_pCabinetController) return;
  if (m_nAddressSyncTimer) timers_.Kill(m_nAddressSyncTimer);
  m_nAddressSyncTimer = 0;
  if (IsClosing()) return;
  m_nAddressSyncTimer = timers_.Set(1, kAddressSyncMs, [this](unsigned timer) {
    if (timer != m_nAddressSyncTimer) return;
    timers_.Kill(timer);
    m_nAddressSyncTimer = 0;
    OnAddressSyncTimer();
  });
}

void CQVO_Desktop::OnAddressSyncTimer() {
  if (IsClosing() || !m_pCabinetController || !m_pAddressCombo) return;
  Glib::RefPtr<Gdk::Pixbuf> icon;
  const std::string address = m_pCabinetController->GetCurrentAddress(&icon);
  // The combo shows local files as paths and every other address as it is.
  m_pAddressCombo->SetAddress(address, icon);
}

void CQVO_Desktop::UpdateTitle(const char* page_title) {
  if (!m_pMainFrame) return;
  CQV_CabinetController* controller = m_pCabinetController.get();
  std::string title;
  if (IsLibraryLoaded() && m_pApp) {
    CQVO_Book* cabinet = controller ? controller->ShownCabinet() : nullptr;
    if (cabinet) {
      title = FormatText(44125, m_pApp->GetLibraryDisplayName(), cabinet->GetTitle());
      const CQV_CabinetViewState& view = controller->ViewState();
      if (!(view.drawerRowVisible && view.sectionRowVisible)) {
        if (CQVO_Chapter* drawer = controller->GetCurrentDrawer()) {
          title += " / " + drawer->GetCaptionOrName();
          if (CQVO_Page* section = controller->GetCurrentSection()) {
            title += " / " + section->GetCaptionOrName();
          }
        }
      }
    } else {
      // A Library whose text held no Cabinet: the title names the Library alone.
      title = FormatText(44125, m_pApp->GetLibraryDisplayName(), "");
      const std::string separator = " - ";
      if (title.size() >= separator.size() &&
          title.compare(title.size() - separator.size(), separator.size(), separator) == 0) {
        title.resize(title.size() - separator.size());
      }
    }
  } else {
    title = LoadString(IDS_APP_NAME);
  }
  CQV_SectionPages* pages = controller ? controller->CurrentSectionPages() : nullptr;
  if (CQV_WEBView* view = pages ? pages->CurrentView() : nullptr) {
    // A page without a title is named by the address the view shows, which has moved with it
    // (back to a blank page, onto the error page of a failed load); the Section's address is
    // only the address bar's text and may still name the page that was left.
    std::string page = page_title ? page_title : std::string();
    if (page.empty()) page = view->GetPageTitle();
    if (page.empty()) page = pages->CurrentAddress();
    if (!page.empty()) title += " - " + page;
  }
  if (m_pMainFrame->get_title() != title) m_pMainFrame->set_title(title);
}

void CQVO_Desktop::SetStatusText(const std::string& text) {
  if (m_pStatusBar) m_pStatusBar->SetPaneText(1, text);
}

void CQVO_Desktop::SetProgress(long position, long maximum) {
  // While files download, the pane is theirs; the pages' progress shows again after them.
  if (m_downloads.empty()) ShowProgressPane(position, maximum, false);
}

void CQVO_Desktop::ShowProgressPane(long position, long maximum, bool with_text) {
  if (!m_pStatusBar) return;
  if (maximum <= 0) {
    m_pStatusBar->SetPaneStyle(2, SBPS_NOBORDERS);
    if (m_pStatusBar->HasPaneProgressBar(2)) m_pStatusBar->EnablePaneProgressBar(2, 0);
    return;
  }
  m_pStatusBar->SetPaneStyle(2, SBPS_NORMAL);
  // The bar shades from dark blue at its start to blue at its end.
  m_pStatusBar->EnablePaneProgressBar(2, maximum, with_text, 0x800000, 0xFF0000);
  m_pStatusBar->SetPaneProgress(2, position);
}

void CQVO_Desktop::ShowWarning(const std::string& text) {
  if (m_pApp) m_pApp->Prompts().Warning(m_pMainFrame, text, false, false);
}

void CQVO_Desktop::SetSecureIcon(bool on) {
  if (!m_pStatusBar) return;
  m_pStatusBar->SetPaneText(kStatusPaneSecure, "");
  m_pStatusBar->SetPaneIcon(kStatusPaneSecure,
                            on ? StatusPicture(IDB_STATUS_LOCK) : Glib::RefPtr<Gdk::Pixbuf>());
  m_pStatusBar->SetPaneWidth(kStatusPaneSecure, on ? 0 : 20);
}

void CQVO_Desktop::SetBusyAnimation(bool on) {
  if (!m_pStatusBar) return;
  if (on) {
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> frames;
    if (auto strip = LoadBitmapResource(IDB_BUSY_ANIMATION)) {
      for (int x = 0; x + 16 <= strip->get_width(); x += 16) {
        frames.push_back(Gdk::Pixbuf::create_subpixbuf(strip, x, 0, 16, strip->get_height()));
      }
    }
    m_pStatusBar->SetPaneAnimation(kStatusPaneBusy, std::move(frames), 500);
  } else {
    m_pStatusBar->SetPaneAnimation(kStatusPaneBusy, {});
    m_pStatusBar->SetPaneIcon(kStatusPaneBusy, StatusPicture(IDB_STATUS_IDLE));
  }
}

void CQVO_Desktop::SetSecurityZone(int zone) {
  if (zone == m_nSecurityZone) return;
  m_nSecurityZone = zone;
  if (!m_pStatusBar) return;
  const bool known = zone >= 0 && zone <= 4;
  m_pStatusBar->SetPaneIcon(kStatusPaneZone, StatusPicture(StatusZoneBitmap(zone)));
  m_pStatusBar->SetPaneText(kStatusPaneZone,
                            LoadString(known ? IDS_ZONE_MY_COMPUTER + zone : IDS_ZONE_UNKNOWN));
}

void CQVO_Desktop::ToggleFullScreen() {
  if (!m_pMainFrame) return;
  std::array<int, 8>& current = m_barLayouts[m_nFullScreen];
  const unsigned bars[] = {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId, kSideBarId};
  for (int i = 0; i < 5; ++i) current[i] = m_pMainFrame->IsControlBarVisible(bars[i]) ? 1 : 0;
  const CQV_CabinetViewState& view = *m_state.cabinet;
  current[5] = view.drawerRowVisible;
  current[6] = view.sectionRowVisible;
  current[7] = view.pageTabsShown;
  m_nFullScreen = m_nFullScreen ? 0 : 1;
  const std::array<int, 8>& next = m_barLayouts[m_nFullScreen];
  // The tab rows and the Page-Tab bar follow the record of the new state.
  if (m_pCabinetController) m_pCabinetController->SetRowSwitches(next[5], next[6], next[7]);
  if (m_pTabControl && m_pTabControl->HasWindow()) {
    m_pTabControl->ShowDrawerRow(next[5] != 0);
    m_pTabControl->ShowSectionRow(next[6] != 0);
  }
  m_pMainFrame->SetFullScreen(m_nFullScreen, 0);
  m_pMainFrame->ShowBars(next[0], next[1], next[2], next[3], next[4]);
  // With a tab row hidden the title names the current Drawer and Section.
  UpdateTitle(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Libraries

bool CQVO_Desktop::OpenLibrary(const std::string& path, CQV_ProgressSink* sink) {
  if (!m_pLibrary) return false;
  if (sink) sink->Show(true);
  CQV_LibraryFile file;
  // The Library file asks for its password with its own dialogs.
  const int result = file.Load(path, sink);
  if (result != kLibraryLoadOk) {
    if (result != kLibraryLoadCancelled && m_pApp) {
      m_pApp->Prompts().Warning(
          m_pMainFrame, FormatText(44163, PathNamePart(path), file.ErrorText()), false, true);
    }
    return false;
  }
  m_nLibraryOpenAtNextStart = -1;
  {
    RedrawOff redraw(m_pTabControl.get());
    UnloadLibrary(sink);
    m_state.libraryOpen = m_pLibrary->LoadFromText(reinterpret_cast<const char*>(file.GetText()),
                                                   file.GetTextSize(), sink, path)
                              ? 1
                              : 0;
  }
  if (m_state.libraryOpen) return true;
  return m_pLibrary->LoadEmptyLibrary(sink);
}

void CQVO_Desktop::UnloadLibrary(CQV_ProgressSink* sink) {
  // The Cabinets tree's rows point at the objects about to go.
  ClearCabinetsTree();
  if (sink) sink->SetStatusText(44114);
  if (m_pUrlHistory) m_pUrlHistory->SetRecording(false);
  if (m_pCabinetController) {
    m_pCabinetController->DetachCabinet();
    m_pCabinetController->EnableTabEvents(false);
  }
  if (sink) sink->SetStatusText("");
  if (m_pLibrary) m_pLibrary->UnloadAll(sink);
}

bool CQVO_Desktop::OpenEmptyLibrary(CQV_ProgressSink* sink) {
  m_state.libraryOpen = 0;
  return m_pLibrary && m_pLibrary->LoadEmptyLibrary(sink);
}

void CQVO_Desktop::KeepLibraryOpenFlagForNextStart() {
  m_nLibraryOpenAtNextStart = m_state.libraryOpen;
}

void CQVO_Desktop::CloseLibrary() {
  m_nLibraryOpenAtNextStart = -1;
  {
    RedrawOff redraw(m_pTabControl.get());
    UnloadLibrary(nullptr);
    m_state.libraryOpen = 0;
    if (m_pLibrary) m_pLibrary->LoadEmptyLibrary(nullptr);
  }
  OnLibraryLoaded();
}

void CQVO_Desktop::OnLibraryLoaded() {
  if (m_pCommandManager) m_pCommandManager->AttachAddressCombo(m_pAddressCombo);
  if (m_pCabinetController) m_pCabinetController->ShowSavedCabinet();
  if (m_pMainFrame) m_pMainFrame->RecalcLayout();
  if (m_pUrlHistory) {
    m_pUrlHistory->SetMaxEntries(m_nUrlHistorySize);
    m_pUrlHistory->SetRecording(true);
    if (m_pAddressCombo) m_pAddressCombo->SetHistory(m_pUrlHistory.get());
  }
  if (!IsLibraryLoaded() && m_pCabinetController) {
    // Without a Library file the user may ask for the home page at once.
    if (RegReadDword(HKEY_CURRENT_USER, kOptionsKeyPath, "Open Home URL", 0) != 0) {
      // The first page may have no view yet while the program starts; it goes home as soon as
      // it has one.
      m_bGoHomePending = true;
      GoHomeWhenShown();
    }
  }
  if (m_bSideBarPagesPending) {
    CreateSideBarPages();
    m_bSideBarPagesPending = 0;
  }
  if (m_pLibrary && m_pCabinetsTree) {
    CQV_SideBar::QuietTrees quiet(m_pSideBar);
    m_bTreeSyncing = true;
    FillCabinetsTree(*m_pLibrary, m_pCabinetsTree);
    m_bTreeSyncing = false;
  }
  UpdateTitle(nullptr);
  SyncCabinetsTree();
  if (m_state.activeSideBarPage >= 0) ShowSideBarPage(m_state.activeSideBarPage);
}

// ---------------------------------------------------------------------------------------------
// The side bar's pages

namespace {

Gtk::TreeView* MakeTree(const Glib::RefPtr<Gtk::TreeModel>& model) {
  auto* tree = Gtk::manage(new Gtk::TreeView(model));
  tree->set_headers_visible(false);
  tree->set_enable_tree_lines(true);
  return tree;
}

// A tree in a scrolled window; the side bar gives the window its height.
Gtk::Widget* Scrolled(Gtk::Widget& child) {
  auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
  scrolled->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scrolled->set_shadow_type(Gtk::SHADOW_IN);
  scrolled->add(child);
  scrolled->show_all();
  return scrolled;
}

}  // namespace

void CQVO_Desktop::CreateSideBarPages() {
  if (!m_pMainFrame || m_pSideBar) return;
  CQV_SideBar& side_bar = m_pMainFrame->GetSideBar();
  m_pSideBar = &side_bar;
  side_bar.SetDesktop(this);

  // Favorites: the two tasks above the tree of the Favorites folder.
  if (m_pCommandManager) {
    const FavoritesTreeColumns& columns = TheFavoritesTreeColumns();
    m_favoritesStore = Gtk::TreeStore::create(columns);
    m_pCommandManager->Favorites().FillTree(m_favoritesStore);
    m_pFavoritesTree = MakeTree(m_favoritesStore);
    auto* column = Gtk::manage(new Gtk::TreeViewColumn());
    column->pack_start(columns.icon, false);
    column->pack_start(columns.name, true);
    m_pFavoritesTree->append_column(*column);
    const int page = side_bar.AddPage("Favorites");
    const int group = side_bar.AddGroup(page, "");
    for (unsigned id : {ID_WEB_ADD_FAVORITE, ID_WEB_ORGANIZE_FAVORITES}) {
      side_bar.AddTask(group, LoadCommandField(id, CommandField::kSideBarLabel),
                       CQV_SideBar::kFavoritesTaskImage, id);
    }
    side_bar.AddPageWindow(group, Scrolled(*m_pFavoritesTree), CQV_SideBar::kPageWindowHeight,
                           true);
    side_bar.WatchTree(*m_pFavoritesTree, kFavoritesTreeId);
  }

  // History: the page object owns its window; the side bar only shows it.
  auto history = std::make_unique<CQV_HistoryPage>();
  if (history->Create(side_bar)) {
    history->SetDesktop(this);
    history->Fill();
    const int page = side_bar.AddPage("History");
    const int group = side_bar.AddGroup(page, "");
    side_bar.AddPageWindow(group, history->GetWindow(), CQV_SideBar::kPageWindowHeight, false);
    m_pHistoryPage = std::move(history);
  }

  // Cabinets: the Library's tree.
  m_pCabinetsTree = Gtk::manage(new Gtk::TreeView());
  m_pCabinetsTree->set_headers_visible(false);
  m_pCabinetsTree->set_enable_tree_lines(true);
  GetCabinetsTreeStore(*m_pCabinetsTree);
  const int page = side_bar.AddPage(LoadString(IDS_TASKS_CABINETS));
  const int group = side_bar.AddGroup(page, "");
  side_bar.AddPageWindow(group, Scrolled(*m_pCabinetsTree), CQV_SideBar::kPageWindowHeight, true);
  side_bar.WatchTree(*m_pCabinetsTree, kCabinetsTreeId);

  side_bar.LayoutPageWindows();
  // From now on the page the side bar shows is the current side-bar page, whoever chose it.
  side_bar.signal_active_page_changed().connect([](int shown) {
    if (TheDesktop) TheDesktop->m_nCurrentSideBarPage = shown;
  });
}

void CQVO_Desktop::ShowSideBarPage(int page) {
  if (m_pMainFrame) m_pMainFrame->GetSideBar().SetActivePage(page);
  // A page the side bar lacks yet stays the one asked for.
  m_nCurrentSideBarPage = page;
}

void CQVO_Desktop::ClearCabinetsTree() {
  if (!m_pCabinetsTree) return;
  CQV_SideBar::QuietTrees quiet(m_pSideBar);
  m_bTreeSyncing = true;
  if (auto store = Glib::RefPtr<Gtk::TreeStore>::cast_dynamic(m_pCabinetsTree->get_model())) {
    store->clear();
  }
  m_bTreeSyncing = false;
}

void CQVO_Desktop::OnSideBarTreeNotify(unsigned tree_id, const std::string& path) {
  if (m_bTreeSyncing || !m_pCabinetController) return;
  CQV_CabinetController* controller = m_pCabinetController.get();
  if (tree_id == kFavoritesTreeId) {
    // Without a chosen row there is nothing to open.
    if (!m_favoritesStore || path.empty()) return;
    Gtk::TreeModel::iterator row = m_favoritesStore->get_iter(path);
    if (!row) return;
    const std::string address = (*row)[TheFavoritesTreeColumns().address];
    if (address.empty()) return;
    CQV_SectionPages* section = controller->CurrentSectionPages();
    if (controller->PageTabsEnabled() && NewPageTabSwitchOn(0x100) && section) {
      section->NewPageTab(-1, NewPageTabKind::kAddress, address);
    } else {
      controller->NavigateCurrent(address);
    }
    return;
  }
  if (tree_id != kCabinetsTreeId || !m_pCabinetsTree) return;
  Glib::RefPtr<Gtk::TreeModel> model = m_pCabinetsTree->get_model();
  if (!model) return;
  Gtk::TreeModel::iterator row =
      path.empty() ? m_pCabinetsTree->get_selection()->get_selected() : model->get_iter(path);
  if (!row) return;
  CQVO_BaseObject* object = (*row)[GetCabinetsTreeColumns().object];
  auto* section = dynamic_cast<CQVO_Page*>(object);
  if (!section) return;
  if (m_state.treeNavigationMode) {
    controller->ShowObject(section);
    return;
  }
  const CQVO_Link* link = section->GetLink();
  const std::string address = !link                          ? std::string()
                              : !link->GetPathText().empty() ? link->GetPathText()
                                                             : link->GetAddress();
  if (address.empty()) return;
  CQV_SectionPages* pages = controller->CurrentSectionPages();
  if (controller->PageTabsEnabled() && NewPageTabSwitchOn(0x80) && pages) {
    pages->NewPageTab(-1, NewPageTabKind::kAddress, address);
  } else {
    controller->NavigateCurrent(address);
  }
}

void CQVO_Desktop::SyncCabinetsTree() {
  if (!m_state.treeNavigationMode || !m_pCabinetsTree || !m_pCabinetController) return;
  Glib::RefPtr<Gtk::TreeModel> model = m_pCabinetsTree->get_model();
  if (!model) return;
  const CQVO_Book* cabinet = m_pCabinetController->ShownCabinet();
  const CQVO_Chapter* drawer = m_pCabinetController->GetCurrentDrawer();
  const CQVO_Page* section = m_pCabinetController->GetCurrentSection();
  const CabinetsTreeColumns& columns = GetCabinetsTreeColumns();
  CQV_SideBar::QuietTrees quiet(m_pSideBar);
  m_bTreeSyncing = true;
  // The tree holds the desktop, the Library under it and the Cabinets under the Library.
  Gtk::TreeModel::Children top = model->children();
  Gtk::TreeModel::iterator library =
      top.empty() ? Gtk::TreeModel::iterator() : top.begin()->children().begin();
  Gtk::TreeModel::iterator cabinet_row, drawer_row;
  if (library && cabinet) {
    for (Gtk::TreeModel::iterator row : library->children()) {
      if (static_cast<CQVO_BaseObject*>((*row)[columns.object]) != cabinet) continue;
      m_pCabinetsTree->expand_to_path(model->get_path(row));
      cabinet_row = row;
    }
  }
  if (cabinet_row && drawer) {
    for (Gtk::TreeModel::iterator row : cabinet_row->children()) {
      if (static_cast<CQVO_BaseObject*>((*row)[columns.object]) != drawer) continue;
      m_pCabinetsTree->expand_to_path(model->get_path(row));
      drawer_row = row;
    }
  }
  if (drawer_row && section) {
    for (Gtk::TreeModel::iterator row : drawer_row->children()) {
      if (static_cast<CQVO_BaseObject*>((*row)[columns.object]) != section) continue;
      const Gtk::TreeModel::Path path = model->get_path(row);
      m_pCabinetsTree->get_selection()->select(row);
      m_pCabinetsTree->scroll_to_row(path);
      break;
    }
  }
  m_bTreeSyncing = false;
}
