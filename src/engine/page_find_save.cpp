// A browser's find in the page, its print and its save: the engine's find controller, print
// operation and page resources, with answers that never reach a caller whose browser is gone.

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "engine/web_browser.h"
#include "engine/web_engine.h"
#include "platform/text_helpers.h"

namespace {
// Per-call record for GetSource: the weak `alive` lets the answer be dropped once the browser is
// gone, and the record itself is freed in the completion callback either way.
struct BytesCall {
  std::weak_ptr<const void> alive;
  std::function<void(bool, std::string)> done;
};
// Per-call record for print and save, matched to the browser's lifetime the same way as BytesCall.
struct BoolCall {
  std::weak_ptr<const void> alive;
  std::function<void(bool)> done;
  WebKitFindController* controller = nullptr;
  gulong found = 0;
  gulong failed = 0;
};
}  // namespace

// Returns false, and never calls `done`, when the view has no main resource. Otherwise it returns
// true and `done` runs later, at most once.
bool WebBrowser::GetSource(std::function<void(bool ok, std::string bytes)> done) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(EngineViewOf(*this));
  if (!resource) return false;
  auto* call = new BytesCall{alive_, std::move(done)};
  webkit_web_resource_get_data(
      resource, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Ownership is taken first so the record is freed on every path, including when the
        // browser has gone.
        std::unique_ptr<BytesCall> call(static_cast<BytesCall*>(data));
        gsize length = 0;
        GError* error = nullptr;
        guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result,
                                                            &length, &error);
        std::string text;
        // On an error the bytes are null, so `done` gets false with an empty string.
        if (bytes) text.assign(reinterpret_cast<const char*>(bytes), length);
        g_free(bytes);
        bool ok = error == nullptr;
        if (error) g_error_free(error);
        // A browser destroyed before the answer arrives gets no call.
        if (!call->alive.expired() && call->done) call->done(ok, std::move(text));
      },
      call);
  return true;
}

void WebBrowser::CountMatches(const std::string& text, std::function<void(unsigned)> done) {
  ConnectFindController();
  // The answer queue is first in, first out. Queuing before the count is started keeps this call
  // in line with the controller's answer order.
  count_answers_.push_back(std::move(done));
  webkit_find_controller_count_matches(
      webkit_web_view_get_find_controller(EngineViewOf(*this)), text.c_str(),
      WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, G_MAXUINT);
}

void WebBrowser::ConnectFindController() {
  if (find_connected_) return;
  // The controller answers every search and every count once, in the order in which they were
  // asked, so the answers are matched to the calls that wait for them in turn. One handler per
  // call would hand the first answer to every call that waits.
  find_connected_ = true;
  WebKitFindController* controller = webkit_web_view_get_find_controller(EngineViewOf(*this));
  g_signal_connect(controller, "found-text",
                   G_CALLBACK(+[](WebKitFindController*, guint, gpointer data) {
                     static_cast<WebBrowser*>(data)->AnswerFind(true);
                   }),
                   this);
  g_signal_connect(controller, "failed-to-find-text",
                   G_CALLBACK(+[](WebKitFindController*, gpointer data) {
                     static_cast<WebBrowser*>(data)->AnswerFind(false);
                   }),
                   this);
  g_signal_connect(controller, "counted-matches",
                   G_CALLBACK(+[](WebKitFindController*, guint count, gpointer data) {
                     static_cast<WebBrowser*>(data)->AnswerCount(count);
                   }),
                   this);
}

// An answer with no waiting call is dropped. A null callback still takes its answer, so the
// answers that follow stay matched to their calls.
void WebBrowser::AnswerCount(unsigned count) {
  if (count_answers_.empty()) return;
  std::function<void(unsigned)> done = std::move(count_answers_.front());
  count_answers_.pop_front();
  if (done) done(count);
}

void WebBrowser::ExpectFindAnswer(std::function<void(bool)> done) {
  ConnectFindController();
  find_answers_.push_back(std::move(done));
}

// found-text answers true and failed-to-find-text answers false, and each pops one waiting call in
// the same first-in, first-out way as AnswerCount.
void WebBrowser::AnswerFind(bool found) {
  if (find_answers_.empty()) return;
  std::function<void(bool)> done = std::move(find_answers_.front());
  find_answers_.pop_front();
  if (done) done(found);
}

// Every search wraps around. It ignores case unless `match_case` is set, so the default is
// case-insensitive, like CountMatches.
void WebBrowser::Find(const std::string& text, bool backwards, std::function<void(bool)> done,
                      bool match_case) {
  ExpectFindAnswer(std::move(done));
  guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  if (!match_case) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
  if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
  webkit_find_controller_search(webkit_web_view_get_find_controller(EngineViewOf(*this)),
                                text.c_str(), options, G_MAXUINT);
}

// The controller repeats its last search's text and options, so a Find must come first for this to
// find anything.
void WebBrowser::FindNext(bool backwards, std::function<void(bool)> done) {
  ExpectFindAnswer(std::move(done));
  WebKitFindController* controller = webkit_web_view_get_find_controller(EngineViewOf(*this));
  if (backwards) {
    webkit_find_controller_search_previous(controller);
  } else {
    webkit_find_controller_search_next(controller);
  }
}

void WebBrowser::FindFinish() {
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(EngineViewOf(*this)));
}

// Prints through GTK's file printer as PDF, with the local path turned into a file address for the
// output setting.
void WebBrowser::PrintToPdf(const std::string& path, std::function<void(bool ok)> done) {
  WebKitPrintOperation* operation = webkit_print_operation_new(EngineViewOf(*this));
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, FileUriOfLocalPath(path).c_str());
  webkit_print_operation_set_print_settings(operation, settings);
  // The operation has been handed the settings, so this function's own reference is released here.
  g_object_unref(settings);
  // Only the "finished" connection frees this record, through its destroy notify. The "failed"
  // handler must not delete it.
  auto* call = new BoolCall{alive_, std::move(done), nullptr, 0, 0};
  g_signal_connect_data(operation, "failed",
                        G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
                          auto* call = static_cast<BoolCall*>(data);
                          // `done` is moved out so the caller gets one answer. After "failed", the
                          // "finished" handler finds `done` empty and does not report true as
                          // well.
                          auto done = std::move(call->done);
                          if (!call->alive.expired() && done) done(false);
                        }),
                        call, nullptr, GConnectFlags(0));
  g_signal_connect_data(
      operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer data) {
        auto* call = static_cast<BoolCall*>(data);
        auto done = std::move(call->done);
        if (!call->alive.expired() && done) done(true);
        // Releases the reference from webkit_print_operation_new once the operation has finished.
        g_object_unref(operation);
      }),
      call, [](gpointer data, GClosure*) { delete static_cast<BoolCall*>(data); },
      GConnectFlags(0));
  webkit_print_operation_print(operation);
}

void WebBrowser::SaveAsArchive(const std::string& path, std::function<void(bool ok)> done) {
  GFile* file = g_file_new_for_path(path.c_str());
  // The record is freed by the completion callback. The page is saved as MHTML, and `done` gets
  // the result of save_to_file_finish.
  auto* call = new BoolCall{alive_, std::move(done), nullptr, 0, 0};
  webkit_web_view_save_to_file(
      EngineViewOf(*this), file, WEBKIT_SAVE_MODE_MHTML, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BoolCall> call(static_cast<BoolCall*>(data));
        GError* error = nullptr;
        bool ok = webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) g_error_free(error);
        if (!call->alive.expired() && call->done) call->done(ok);
      },
      call);
  g_object_unref(file);
}
