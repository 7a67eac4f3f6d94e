#include "engine/early_web_process.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <utility>

#include "engine/web_engine.h"

namespace {

// The view made ahead of the first browser by StartWebProcessEarly, until a browser takes it.
WebKitWebView* early_view = nullptr;

}  // namespace

WebKitWebView* NewEngineView(WebKitWebView* related) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  AddScriptErrorReporter(content);

  // Each browser has its own settings, so that its text size is its own even when a page
  // opened it from another.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (g_getenv("BRENVO_WEB_NO_GPU")) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  GObject* object;
  if (related) {
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                   settings, "user-content-manager", content, nullptr));
  } else {
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", TheWebContext(), "settings",
                                   settings, "user-content-manager", content, nullptr));
  }
  g_object_unref(settings);
  g_object_unref(content);
  g_object_ref_sink(object);
  return WEBKIT_WEB_VIEW(object);
}

WebKitWebView* TakeEarlyEngineView() { return std::exchange(early_view, nullptr); }

void PreloadWebEngine() { StartLoadingWebEngine(); }

void StartWebProcessEarly() {
  if (early_view) return;
  early_view = NewEngineView(nullptr);
  // A script run on the view's empty first document starts its web process without a
  // navigation: the view's history stays empty, and its first navigation keeps that process.
  webkit_web_view_evaluate_javascript(early_view, "0", -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void DropEarlyWebProcess() {
  WebKitWebView* view = std::exchange(early_view, nullptr);
  if (!view) return;
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}
