#pragma once

// The web engine's interface for the program's own code.
//
// The engine (WebKitGTK, with the JavaScriptCore and libsoup libraries it brings) is not linked
// into the program: it is loaded the first time the program calls into it. Linking it would
// make the system load and bind well over a hundred shared libraries before the program's first
// line runs, which on an ordinary machine costs about a fifth of a second before the main window
// can appear. Loaded on first use, that cost falls after the window is on the screen, when the
// first page is made.
//
// Every engine function the program calls is named below. Each name stands for a pointer to the
// engine's function, looked up once at the place of the call, so the calls read as usual. A
// function missing from this list does not link, because the engine's library is not among the
// program's libraries.

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

class WebBrowser;

// The program's one web context, made on first use: sandbox on, no favicon database, website
// data under $XDG_DATA_HOME/brenvo/web and $XDG_CACHE_HOME/brenvo/web.
WebKitWebContext* TheWebContext();

// Makes an engine view as every browser has it (its own settings, the script-error reporter),
// under the program's web context or, for a page's new window, related to the opener's view.
// The view is sunk: the caller owns one reference (early_web_process.cpp).
WebKitWebView* NewEngineView(WebKitWebView* related);
// The view StartWebProcessEarly made, which the caller now owns, or null.
WebKitWebView* TakeEarlyEngineView();

// Reports the progress of the downloads of the web context to the program's listener, each
// saved only where the user chose (downloads.cpp).
void FollowDownloads(WebKitWebContext* context);
// Tells the browser of `view`, when it still has one, that a download its page started has ended
// (WebBrowserEvents::OnFileDownloadEnded).
void ReportFileDownloadEnded(WebKitWebView* view);

// A script value as text; empty for none, undefined or null.
std::string JsValueText(JSCValue* value);

// The script errors of a page (script_errors.cpp): the script that reports them, added to a
// view's user content; the handler of the messages that bring them,
// void handler(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data); and what such
// a message says.
struct ScriptErrorInfo;
void AddScriptErrorReporter(WebKitUserContentManager* content);
void ConnectScriptErrors(WebKitUserContentManager* content, GCallback handler, gpointer data);
ScriptErrorInfo ScriptErrorOfMessage(WebKitJavascriptResult* result);
// Reads a page's error message (see ParseScriptErrorMessage in script_errors.h) in a script
// context that already exists, such as the one the engine's message came in: making a context
// of its own takes most of a millisecond.
ScriptErrorInfo ParseScriptErrorMessage(JSCContext* context, std::string_view json);

// The engine's view under a browser. Only the engine layer (and tests that drive the engine
// directly) may reach the engine: every other layer speaks to it through WebBrowser.
WebKitWebView* EngineViewOf(const WebBrowser& browser);

// The address of one of the engine's functions. The first call loads the engine; a program that
// cannot load it, or finds the function missing, says so on standard error and ends, as it would
// if the system could not start it.
void* WebEngineSymbol(const char* name);

// Starts loading the engine on a thread of its own and returns at once, so that the loading runs
// while the program builds its window (the engine's small network library loads on the calling
// thread first). The first call into the engine waits until it is done.
void StartLoadingWebEngine();

// The macro's own name is not expanded again inside its replacement, so `decltype(&::fn)` is the
// type the engine's header declares.
#define BRENVO_WEB_ENGINE_FUNCTION(fn)                                                    \
  ([]() noexcept {                                                                        \
    static const auto function = reinterpret_cast<decltype(&::fn)>(WebEngineSymbol(#fn)); \
    return function;                                                                      \
  }())

#define jsc_context_clear_exception BRENVO_WEB_ENGINE_FUNCTION(jsc_context_clear_exception)
#define jsc_context_new BRENVO_WEB_ENGINE_FUNCTION(jsc_context_new)
#define jsc_value_get_context BRENVO_WEB_ENGINE_FUNCTION(jsc_value_get_context)
#define jsc_value_is_null BRENVO_WEB_ENGINE_FUNCTION(jsc_value_is_null)
#define jsc_value_is_object BRENVO_WEB_ENGINE_FUNCTION(jsc_value_is_object)
#define jsc_value_is_undefined BRENVO_WEB_ENGINE_FUNCTION(jsc_value_is_undefined)
#define jsc_value_new_from_json BRENVO_WEB_ENGINE_FUNCTION(jsc_value_new_from_json)
#define jsc_value_object_get_property BRENVO_WEB_ENGINE_FUNCTION(jsc_value_object_get_property)
#define jsc_value_to_double BRENVO_WEB_ENGINE_FUNCTION(jsc_value_to_double)
#define jsc_value_to_string BRENVO_WEB_ENGINE_FUNCTION(jsc_value_to_string)
#define soup_message_add_flags BRENVO_WEB_ENGINE_FUNCTION(soup_message_add_flags)
#define soup_message_get_response_headers \
  BRENVO_WEB_ENGINE_FUNCTION(soup_message_get_response_headers)
#define soup_message_get_status BRENVO_WEB_ENGINE_FUNCTION(soup_message_get_status)
#define soup_message_headers_get_content_length \
  BRENVO_WEB_ENGINE_FUNCTION(soup_message_headers_get_content_length)
#define soup_message_headers_get_encoding \
  BRENVO_WEB_ENGINE_FUNCTION(soup_message_headers_get_encoding)
#define soup_message_headers_get_one BRENVO_WEB_ENGINE_FUNCTION(soup_message_headers_get_one)
#define soup_message_headers_replace BRENVO_WEB_ENGINE_FUNCTION(soup_message_headers_replace)
#define soup_message_new_from_uri BRENVO_WEB_ENGINE_FUNCTION(soup_message_new_from_uri)
#define soup_session_abort BRENVO_WEB_ENGINE_FUNCTION(soup_session_abort)
#define soup_session_get_async_result_message \
  BRENVO_WEB_ENGINE_FUNCTION(soup_session_get_async_result_message)
#define soup_session_new_with_options BRENVO_WEB_ENGINE_FUNCTION(soup_session_new_with_options)
#define soup_session_send_async BRENVO_WEB_ENGINE_FUNCTION(soup_session_send_async)
#define soup_session_send_finish BRENVO_WEB_ENGINE_FUNCTION(soup_session_send_finish)
#define webkit_back_forward_list_get_length \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_back_forward_list_get_length)
#define webkit_back_forward_list_get_nth_item \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_back_forward_list_get_nth_item)
#define webkit_back_forward_list_item_get_title \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_back_forward_list_item_get_title)
#define webkit_back_forward_list_item_get_uri \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_back_forward_list_item_get_uri)
#define webkit_context_menu_get_items BRENVO_WEB_ENGINE_FUNCTION(webkit_context_menu_get_items)
#define webkit_context_menu_insert BRENVO_WEB_ENGINE_FUNCTION(webkit_context_menu_insert)
#define webkit_context_menu_item_get_stock_action \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_context_menu_item_get_stock_action)
#define webkit_context_menu_item_new_from_gaction \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_context_menu_item_new_from_gaction)
#define webkit_context_menu_remove BRENVO_WEB_ENGINE_FUNCTION(webkit_context_menu_remove)
#define webkit_download_cancel BRENVO_WEB_ENGINE_FUNCTION(webkit_download_cancel)
#define webkit_download_error_quark BRENVO_WEB_ENGINE_FUNCTION(webkit_download_error_quark)
#define webkit_download_get_destination BRENVO_WEB_ENGINE_FUNCTION(webkit_download_get_destination)
#define webkit_download_get_estimated_progress \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_download_get_estimated_progress)
#define webkit_download_get_request BRENVO_WEB_ENGINE_FUNCTION(webkit_download_get_request)
#define webkit_download_get_type BRENVO_WEB_ENGINE_FUNCTION(webkit_download_get_type)
#define webkit_download_get_web_view BRENVO_WEB_ENGINE_FUNCTION(webkit_download_get_web_view)
#define webkit_download_set_allow_overwrite \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_download_set_allow_overwrite)
#define webkit_download_set_destination BRENVO_WEB_ENGINE_FUNCTION(webkit_download_set_destination)
#define webkit_editor_state_is_copy_available \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_editor_state_is_copy_available)
#define webkit_editor_state_is_cut_available \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_editor_state_is_cut_available)
#define webkit_editor_state_is_paste_available \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_editor_state_is_paste_available)
#define webkit_editor_state_is_redo_available \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_editor_state_is_redo_available)
#define webkit_editor_state_is_undo_available \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_editor_state_is_undo_available)
#define webkit_find_controller_count_matches \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_find_controller_count_matches)
#define webkit_find_controller_search BRENVO_WEB_ENGINE_FUNCTION(webkit_find_controller_search)
#define webkit_find_controller_search_finish \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_find_controller_search_finish)
#define webkit_find_controller_search_next \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_find_controller_search_next)
#define webkit_find_controller_search_previous \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_find_controller_search_previous)
#define webkit_get_major_version BRENVO_WEB_ENGINE_FUNCTION(webkit_get_major_version)
#define webkit_get_micro_version BRENVO_WEB_ENGINE_FUNCTION(webkit_get_micro_version)
#define webkit_get_minor_version BRENVO_WEB_ENGINE_FUNCTION(webkit_get_minor_version)
#define webkit_hit_test_result_context_is_link \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_hit_test_result_context_is_link)
#define webkit_hit_test_result_get_link_uri \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_hit_test_result_get_link_uri)
#define webkit_javascript_result_get_js_value \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_javascript_result_get_js_value)
#define webkit_policy_decision_download BRENVO_WEB_ENGINE_FUNCTION(webkit_policy_decision_download)
#define webkit_network_error_quark BRENVO_WEB_ENGINE_FUNCTION(webkit_network_error_quark)
#define webkit_navigation_action_get_modifiers \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_navigation_action_get_modifiers)
#define webkit_navigation_action_get_mouse_button \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_navigation_action_get_mouse_button)
#define webkit_navigation_action_get_navigation_type \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_navigation_action_get_navigation_type)
#define webkit_navigation_action_get_request \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_navigation_action_get_request)
#define webkit_navigation_policy_decision_get_navigation_action \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_navigation_policy_decision_get_navigation_action)
#define webkit_navigation_policy_decision_get_type \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_navigation_policy_decision_get_type)
#define webkit_plugin_error_quark BRENVO_WEB_ENGINE_FUNCTION(webkit_plugin_error_quark)
#define webkit_policy_decision_ignore BRENVO_WEB_ENGINE_FUNCTION(webkit_policy_decision_ignore)
#define webkit_policy_error_quark BRENVO_WEB_ENGINE_FUNCTION(webkit_policy_error_quark)
#define webkit_print_operation_new BRENVO_WEB_ENGINE_FUNCTION(webkit_print_operation_new)
#define webkit_print_operation_print BRENVO_WEB_ENGINE_FUNCTION(webkit_print_operation_print)
#define webkit_print_operation_run_dialog \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_print_operation_run_dialog)
#define webkit_print_operation_set_page_setup \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_print_operation_set_page_setup)
#define webkit_print_operation_set_print_settings \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_print_operation_set_print_settings)
#define webkit_response_policy_decision_get_type \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_response_policy_decision_get_type)
#define webkit_response_policy_decision_is_main_frame_main_resource \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_response_policy_decision_is_main_frame_main_resource)
#define webkit_response_policy_decision_is_mime_type_supported \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_response_policy_decision_is_mime_type_supported)
#define webkit_settings_new BRENVO_WEB_ENGINE_FUNCTION(webkit_settings_new)
#define webkit_settings_set_default_font_size \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_settings_set_default_font_size)
#define webkit_settings_set_default_monospace_font_size \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_settings_set_default_monospace_font_size)
#define webkit_settings_set_enable_developer_extras \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_settings_set_enable_developer_extras)
#define webkit_settings_set_hardware_acceleration_policy \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_settings_set_hardware_acceleration_policy)
#define webkit_settings_set_javascript_can_open_windows_automatically \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_settings_set_javascript_can_open_windows_automatically)
#define webkit_uri_request_get_http_headers \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_uri_request_get_http_headers)
#define webkit_uri_request_get_uri BRENVO_WEB_ENGINE_FUNCTION(webkit_uri_request_get_uri)
#define webkit_uri_request_new BRENVO_WEB_ENGINE_FUNCTION(webkit_uri_request_new)
#define webkit_uri_response_get_mime_type \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_uri_response_get_mime_type)
#define webkit_user_content_manager_add_script \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_user_content_manager_add_script)
#define webkit_user_content_manager_new BRENVO_WEB_ENGINE_FUNCTION(webkit_user_content_manager_new)
#define webkit_user_content_manager_register_script_message_handler \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_user_content_manager_register_script_message_handler)
#define webkit_user_script_new BRENVO_WEB_ENGINE_FUNCTION(webkit_user_script_new)
#define webkit_user_script_unref BRENVO_WEB_ENGINE_FUNCTION(webkit_user_script_unref)
#define webkit_web_context_new_with_website_data_manager \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_context_new_with_website_data_manager)
#define webkit_web_context_set_cache_model \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_context_set_cache_model)
#define webkit_web_context_set_sandbox_enabled \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_context_set_sandbox_enabled)
#define webkit_web_resource_get_data BRENVO_WEB_ENGINE_FUNCTION(webkit_web_resource_get_data)
#define webkit_web_resource_get_data_finish \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_resource_get_data_finish)
#define webkit_web_resource_get_response \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_resource_get_response)
#define webkit_web_resource_get_type BRENVO_WEB_ENGINE_FUNCTION(webkit_web_resource_get_type)
#define webkit_web_view_call_async_javascript_function \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_call_async_javascript_function)
#define webkit_web_view_call_async_javascript_function_finish \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_call_async_javascript_function_finish)
#define webkit_web_view_can_go_back BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_can_go_back)
#define webkit_web_view_can_go_forward BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_can_go_forward)
#define webkit_web_view_evaluate_javascript \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_evaluate_javascript)
#define webkit_web_view_evaluate_javascript_finish \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_evaluate_javascript_finish)
#define webkit_web_view_execute_editing_command \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_execute_editing_command)
#define webkit_web_view_get_back_forward_list \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_back_forward_list)
#define webkit_web_view_get_custom_charset \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_custom_charset)
#define webkit_web_view_get_editor_state \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_editor_state)
#define webkit_web_view_get_estimated_load_progress \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_estimated_load_progress)
#define webkit_web_view_get_favicon BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_favicon)
#define webkit_web_view_get_find_controller \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_find_controller)
#define webkit_web_view_get_main_resource \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_main_resource)
#define webkit_web_view_get_settings BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_settings)
#define webkit_web_view_get_title BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_title)
#define webkit_web_view_get_tls_info BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_tls_info)
#define webkit_web_view_get_type BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_type)
#define webkit_web_view_get_uri BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_uri)
#define webkit_web_view_get_user_content_manager \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_user_content_manager)
#define webkit_web_view_get_window_properties \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_window_properties)
#define webkit_web_view_get_zoom_level BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_get_zoom_level)
#define webkit_web_view_go_back BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_go_back)
#define webkit_web_view_go_forward BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_go_forward)
#define webkit_web_view_go_to_back_forward_list_item \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_go_to_back_forward_list_item)
#define webkit_web_view_is_loading BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_is_loading)
#define webkit_web_view_load_alternate_html \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_load_alternate_html)
#define webkit_web_view_load_request BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_load_request)
#define webkit_web_view_load_uri BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_load_uri)
#define webkit_web_view_reload BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_reload)
#define webkit_web_view_reload_bypass_cache \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_reload_bypass_cache)
#define webkit_web_view_save_to_file BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_save_to_file)
#define webkit_web_view_save_to_file_finish \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_save_to_file_finish)
#define webkit_web_view_set_custom_charset \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_set_custom_charset)
#define webkit_web_view_set_zoom_level BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_set_zoom_level)
#define webkit_web_view_stop_loading BRENVO_WEB_ENGINE_FUNCTION(webkit_web_view_stop_loading)
#define webkit_website_data_manager_new BRENVO_WEB_ENGINE_FUNCTION(webkit_website_data_manager_new)
#define webkit_window_properties_get_geometry \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_window_properties_get_geometry)
#define webkit_window_properties_get_locationbar_visible \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_window_properties_get_locationbar_visible)
#define webkit_window_properties_get_menubar_visible \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_window_properties_get_menubar_visible)
#define webkit_window_properties_get_resizable \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_window_properties_get_resizable)
#define webkit_window_properties_get_statusbar_visible \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_window_properties_get_statusbar_visible)
#define webkit_window_properties_get_toolbar_visible \
  BRENVO_WEB_ENGINE_FUNCTION(webkit_window_properties_get_toolbar_visible)
