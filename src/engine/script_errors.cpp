#include "engine/script_errors.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/web_engine.h"

namespace {

constexpr const char* kScriptErrorChannel = "brenvoScriptError";

// Reports errors the page does not handle itself to the host. It runs in the page's own world,
// where the page's errors are seen; what it posts is treated as untrusted text.
constexpr const char* kScriptErrorScript = R"JS(
(function () {
  var post = function (message, source, line, column) {
    try {
      window.webkit.messageHandlers.brenvoScriptError.postMessage(JSON.stringify({
        message: String(message), source: String(source || ''),
        line: Number(line) || 0, column: Number(column) || 0 }));
    } catch (e) {}
  };
  window.addEventListener('error', function (event) {
    if (event.error === undefined && !event.message) return;
    post(event.message, event.filename, event.lineno, event.colno);
  });
  window.addEventListener('unhandledrejection', function (event) {
    post('Unhandled rejection: ' + String(event.reason), '', 0, 0);
  });
})();
)JS";

}  // namespace

void AddScriptErrorReporter(WebKitUserContentManager* content) {
  WebKitUserScript* script =
      webkit_user_script_new(kScriptErrorScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(content, kScriptErrorChannel);
}

void ConnectScriptErrors(WebKitUserContentManager* content, GCallback handler, gpointer data) {
  const std::string signal = std::string("script-message-received::") + kScriptErrorChannel;
  g_signal_connect(content, signal.c_str(), handler, data);
}

ScriptErrorInfo ScriptErrorOfMessage(WebKitJavascriptResult* result) {
  // The message is parsed in the context it came in: a page can throw errors as fast as it
  // likes, and a context made for each of them would keep the user-interface thread busy.
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  return ParseScriptErrorMessage(jsc_value_get_context(message), JsValueText(message));
}

ScriptErrorInfo ParseScriptErrorMessage(std::string_view json) {
  JSCContext* context = jsc_context_new();
  ScriptErrorInfo info = ParseScriptErrorMessage(context, json);
  g_object_unref(context);
  return info;
}

ScriptErrorInfo ParseScriptErrorMessage(JSCContext* context, std::string_view json_in) {
  ScriptErrorInfo info;
  // Parsed with JSC itself: the text comes from the page and is never trusted. The parser reads
  // a C string, so the text ends at its first NUL as the engine's own messages do.
  const std::string json(json_in.substr(0, json_in.find('\0')));
  JSCValue* object = jsc_value_new_from_json(context, json.c_str());
  if (object && jsc_value_is_object(object)) {
    auto field = [&](const char* name) {
      JSCValue* value = jsc_value_object_get_property(object, name);
      std::string text = JsValueText(value);
      if (value) g_object_unref(value);
      return text;
    };
    auto number = [&](const char* name) {
      JSCValue* value = jsc_value_object_get_property(object, name);
      const double number = value ? jsc_value_to_double(value) : 0;
      if (value) g_object_unref(value);
      if (std::isnan(number)) return 0;
      return static_cast<int>(std::clamp<double>(number, INT_MIN, INT_MAX));
    };
    info.message = field("message");
    info.source = field("source");
    info.line = number("line");
    info.column = number("column");
  }
  if (object) g_object_unref(object);
  // Text that is not JSON leaves its error on the context; the next message starts clean.
  jsc_context_clear_exception(context);
  constexpr std::size_t kMaxText = 4096;
  auto cut = [](std::string& text) {
    // A script's string may hold lone surrogates, which the engine's conversion may pass on.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
      char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
      text = valid;
      g_free(valid);
    }
    if (text.size() <= kMaxText) return;
    const char* end = g_utf8_find_prev_char(text.c_str(), text.c_str() + kMaxText + 1);
    text.resize(end ? static_cast<std::size_t>(end - text.c_str()) : 0);
  };
  cut(info.message);
  cut(info.source);
  return info;
}
