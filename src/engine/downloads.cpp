/*
 * Connects the engine's download events to a file chooser and to one progress listener.
 * FollowDownloads hooks "download-started" on a context, and each download then gets a number. Its
 * destination comes from a chooser, and the download is cancelled when none is chosen. Progress
 * notices report kRunning, while "finished" and "failed" each report once, guarded by an ended
 * mark on the download object, and then call ReportFileDownloadEnded. SetDownloadProgressListener
 * replaces the listener, which is a function-local static.
 */
#include "engine/downloads.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "engine/web_engine.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/text_helpers.h"

namespace {

// Being a function-local static, the listener exists before the first report whatever order static
// objects are set up in; while it is empty, Report sends nothing.
DownloadProgressListener& ProgressListener() {
  static DownloadProgressListener listener;
  return listener;
}

// Where a download the user started goes: the path the user chose in a file chooser, which
// suggests the file's own name and starts in the folder every save starts in, or empty to
// cancel it. Nothing is saved without the choice.
std::string AskDownloadDestination(const std::string& suggested, GtkWindow* parent) {
  GtkWidget* chooser =
      gtk_file_chooser_dialog_new("Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  // The chooser itself confirms replacing an existing file, which is why OnDecideDestination lets
  // the engine overwrite.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  if (const std::string folder = SaveStartFolder(); !folder.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
  }
  // DownloadNameOfSuggestion can return empty, so "download" stands in for a suggestion with
  // nothing usable left.
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser),
                                    suggested.empty() ? "download" : suggested.c_str());
  std::string path;
  // gtk_dialog_run blocks in a nested main loop until the user answers or closes the dialog; only
  // Save yields a path.
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (chosen) path = chosen;
    g_free(chosen);
  }
  gtk_widget_destroy(chooser);
  // Only an accepted path moves the folder the next save starts in.
  if (!path.empty()) RememberSaveFolder(path);
  return path;
}

// The number and the failure of a download, kept on the engine's download object.
constexpr const char* kDownloadIdKey = "brenvo-download-id";
constexpr const char* kDownloadEndedKey = "brenvo-download-ended";

void Report(WebKitDownload* download, DownloadReport::State state, std::string error = {}) {
  if (!ProgressListener()) return;
  DownloadReport report;
  // The number is kept as a pointer value; a download that never got one reads back as 0.
  report.id = static_cast<std::uint64_t>(
      reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(download), kDownloadIdKey)));
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  report.uri = uri ? uri : "";
  if (const char* destination = webkit_download_get_destination(download)) {
    if (gchar* path = g_filename_from_uri(destination, nullptr, nullptr)) {
      report.destination = path;
      g_free(path);
    }
  }
  // A finished download is reported as 1 even when the engine's estimate stops short of it.
  report.progress = std::clamp(webkit_download_get_estimated_progress(download), 0.0, 1.0);
  if (state == DownloadReport::State::kFinished) report.progress = 1;
  report.state = state;
  report.error = std::move(error);
  ProgressListener()(report);
}

// Returning TRUE tells the engine this handler decided the destination, whether it set one or
// cancelled.
gboolean OnDecideDestination(WebKitDownload* download, const char* suggested, gpointer) {
  // The chooser belongs to the window of the page that started the download.
  GtkWindow* parent = nullptr;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // Only a real toplevel window becomes the parent; a view not inside one leaves the chooser
    // without a parent.
    if (GTK_IS_WINDOW(top) && gtk_widget_is_toplevel(top)) parent = GTK_WINDOW(top);
  }
  std::string path =
      AskDownloadDestination(DownloadNameOfSuggestion(suggested ? suggested : ""), parent);
  if (path.empty()) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(download, TRUE);  // The chooser asked already.
  // A path that cannot be made into a file URI cancels the download rather than leaving it with no
  // destination.
  std::string uri = FileUriOfLocalPath(path);
  if (!uri.empty()) {
    webkit_download_set_destination(download, uri.c_str());
  } else {
    webkit_download_cancel(download);
  }
  return TRUE;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // The counter is pre-incremented, so the first download is 1 and 0 never names a download.
  static std::uint64_t next_id = 0;
  g_object_set_data(G_OBJECT(download), kDownloadIdKey,
                    reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(++next_id)));
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
  g_signal_connect(download, "notify::estimated-progress",
                   G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer) {
                     WebKitDownload* download = WEBKIT_DOWNLOAD(object);
                     // Progress notices after the end are ignored, so no kRunning report follows
                     // the final one.
                     if (g_object_get_data(object, kDownloadEndedKey)) return;
                     Report(download, DownloadReport::State::kRunning);
                   }),
                   nullptr);
  // The engine reports "finished" after "failed" too; a download ends once.
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer) {
                     if (g_object_get_data(G_OBJECT(download), kDownloadEndedKey)) return;
                     // Any non-null value serves as the mark; it is set before reporting so a
                     // later "finished" returns at once.
                     g_object_set_data(G_OBJECT(download), kDownloadEndedKey, download);
                     Report(download, DownloadReport::State::kFinished);
                     ReportFileDownloadEnded(webkit_download_get_web_view(download));
                   }),
                   nullptr);
  g_signal_connect(download, "failed",
                   G_CALLBACK(+[](WebKitDownload* download, GError* error, gpointer) {
                     if (g_object_get_data(G_OBJECT(download), kDownloadEndedKey)) return;
                     g_object_set_data(G_OBJECT(download), kDownloadEndedKey, download);
                     // A user cancellation is reported as kCancelled without text; any other
                     // failure carries the engine's message, or empty when there is none.
                     if (error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                  WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
                       Report(download, DownloadReport::State::kCancelled);
                     } else {
                       Report(download, DownloadReport::State::kFailed,
                              error && error->message ? error->message : "");
                     }
                     ReportFileDownloadEnded(webkit_download_get_web_view(download));
                   }),
                   nullptr);
}

}  // namespace

void FollowDownloads(WebKitWebContext* context) {
  // Each call connects one more handler, so following the same context twice would report every
  // download twice.
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

void SetDownloadProgressListener(DownloadProgressListener listener) {
  ProgressListener() = std::move(listener);
}

std::string DownloadNameOfSuggestion(std::string_view suggested) {
  // The suggestion comes from the server: only its last name part is offered.
  const std::size_t slash = suggested.find_last_of('/');
  // For example "files/2024/report.pdf" becomes "report.pdf"; a suggestion ending in '/' leaves an
  // empty name.
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  return MakeFileNameFromTitle(suggested);
}
