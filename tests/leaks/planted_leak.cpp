// Plants one leak of our own code through a library whose own leaks CI lets through
// (.ci/system_leaks), and exits. Run under LeakSanitizer, each must be judged a leak of ours: a
// rule that also lets a leak of ours through has grown too broad. CI runs every one of them.
//
//   brenvo-planted-leak --list      names the leaks, each with the function of ours that makes it
//   brenvo-planted-leak NAME        plants that leak
//
// Each leak is made in a function of its own, never inlined, so that no pointer to the leaked
// memory stays behind in a frame that is still live when the leaks are looked for.

#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <JavaScriptCore/JavaScript.h>
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// The text of a script value, whose caller must free it.
__attribute__((noinline)) void PlantedLeakScriptValueText() {
  JSCContext* context = jsc_context_new();
  JSCValue* value = jsc_value_new_string(context, "planted");
  char* text = jsc_value_to_string(value);
  std::printf("script value: %s\n", text);
  g_object_unref(value);
  g_object_unref(context);
}

// A text of the script engine's own, made by the engine's allocator, whose caller must release
// it.
__attribute__((noinline)) void PlantedLeakScriptString() {
  JSStringRef text = JSStringCreateWithUTF8CString("planted");
  std::printf("script string: %zu characters\n", JSStringGetLength(text));
}

// The web engine's boxed types come from the script engine's allocator too: a security origin
// and a user script, whose caller must unreference them.
__attribute__((noinline)) void PlantedLeakSecurityOrigin() {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri("https://planted.example/");
  std::printf("security origin: %s\n", webkit_security_origin_get_host(origin));
}
__attribute__((noinline)) void PlantedLeakUserScript() {
  WebKitUserScript* script = webkit_user_script_new(
      "void 0;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  std::printf("user script: %p\n", static_cast<void*>(script));
}

// A page set-up, which the toolkit makes when the object system asks it to (with a paper size
// of its own), turned into a value: the caller must free both. The toolkit's own code made the
// paper size, called by the object system rather than by ours; it is still ours to free.
__attribute__((noinline)) void PlantedLeakPageSetupValue() {
  auto* setup = static_cast<GtkPageSetup*>(g_object_new(GTK_TYPE_PAGE_SETUP, nullptr));
  GVariant* value = gtk_page_setup_to_gvariant(setup);
  std::printf("page set-up: %s\n", g_variant_get_type_string(value));
}

// The error a cancelled operation hands back, whose caller must free it.
__attribute__((noinline)) void PlantedLeakCancellationError() {
  GCancellable* cancellable = g_cancellable_new();
  g_cancellable_cancel(cancellable);
  GError* error = nullptr;
  if (g_cancellable_set_error_if_cancelled(cancellable, &error)) {
    std::printf("cancelled: %s\n", error->message);
  }
  g_object_unref(cancellable);
}

// The error of a cancelled asynchronous operation, made when its result is asked for in the
// completion callback, as the network library's and GIO's finishing calls do: the callback must
// free it.
__attribute__((noinline)) void PlantedLeakDroppedAsyncError(GObject*, GAsyncResult* result,
                                                            gpointer done) {
  GError* error = nullptr;
  if (!g_task_propagate_boolean(G_TASK(result), &error) && error) {
    std::printf("async operation: %s\n", error->message);
  }
  *static_cast<bool*>(done) = true;
}
__attribute__((noinline)) void RunACancelledAsyncOperation() {
  GCancellable* cancellable = g_cancellable_new();
  g_cancellable_cancel(cancellable);
  bool done = false;
  GTask* task = g_task_new(nullptr, cancellable, PlantedLeakDroppedAsyncError, &done);
  g_task_return_boolean(task, TRUE);
  g_object_unref(task);
  while (!done) g_main_context_iteration(nullptr, TRUE);
  g_object_unref(cancellable);
}

// The content type guessed for some bytes, whose caller must free it.
__attribute__((noinline)) void PlantedLeakGuessedContentType() {
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(nullptr, kPng, sizeof kPng, &uncertain);
  std::printf("content type: %s\n", type);
}

// The same guess asked for through a closure, as a signal runs a handler: GLib's generic
// marshaller calls GIO's function for us and hands its result over in a value of ours, which is
// never unset.
__attribute__((noinline)) void PlantedLeakContentTypeFromAClosure() {
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  gboolean uncertain = FALSE;
  GClosure* closure = g_cclosure_new(G_CALLBACK(g_content_type_guess), nullptr, nullptr);
  g_closure_set_marshal(closure, g_cclosure_marshal_generic);
  GValue arguments[4] = {G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT};
  g_value_init(&arguments[0], G_TYPE_STRING);
  g_value_set_static_string(&arguments[0], nullptr);
  g_value_init(&arguments[1], G_TYPE_POINTER);
  g_value_set_pointer(&arguments[1], const_cast<unsigned char*>(kPng));
  g_value_init(&arguments[2], G_TYPE_ULONG);
  g_value_set_ulong(&arguments[2], sizeof kPng);
  g_value_init(&arguments[3], G_TYPE_POINTER);
  g_value_set_pointer(&arguments[3], &uncertain);
  GValue type = G_VALUE_INIT;
  g_value_init(&type, G_TYPE_STRING);
  g_closure_invoke(closure, &type, 4, arguments, nullptr);
  std::printf("content type from a closure: %s\n", g_value_get_string(&type));
  g_closure_unref(closure);
}

// A font pattern, whose caller must destroy it.
__attribute__((noinline)) void PlantedLeakFontPattern() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Sans-12:bold"));
  std::printf("font pattern: %p\n", static_cast<void*>(pattern));
}

// Something made while the toolkit's page set-up dialog is built: a text copied by a handler
// of ours that runs as the dialog selects its first paper size, and never freed. (Building the
// dialog from our code leaks the toolkit's own page set-up too, made by a call of ours.)
gboolean PlantedLeakCopyOnChange(GSignalInvocationHint*, guint, const GValue*, gpointer) {
  char* copy = g_strdup("changed while the dialog was built");
  std::printf("%s\n", copy);
  return TRUE;
}
__attribute__((noinline)) void BuildThePageSetupDialog() {
  gpointer combo_class = g_type_class_ref(GTK_TYPE_COMBO_BOX);
  const guint changed = g_signal_lookup("changed", GTK_TYPE_COMBO_BOX);
  const gulong hook =
      g_signal_add_emission_hook(changed, 0, PlantedLeakCopyOnChange, nullptr, nullptr);
  GtkWidget* dialog = gtk_page_setup_unix_dialog_new("Planted", nullptr);
  g_signal_remove_emission_hook(changed, hook);
  gtk_widget_destroy(dialog);
  g_type_class_unref(combo_class);
}

// A connection accepted on a listening socket, whose caller must release it.
__attribute__((noinline)) void PlantedLeakAcceptedSocket() {
  GError* error = nullptr;
  GSocket* listener =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
  if (!listener || !g_socket_bind(listener, any_port, TRUE, &error) ||
      !g_socket_listen(listener, &error)) {
    std::fprintf(stderr, "no listening socket: %s\n", error ? error->message : "");
    return;
  }
  GSocketAddress* bound = g_socket_get_local_address(listener, &error);
  GSocket* client =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (!bound || !client || !g_socket_connect(client, bound, nullptr, &error)) {
    std::fprintf(stderr, "no connection: %s\n", error ? error->message : "");
    return;
  }
  GSocket* accepted = g_socket_accept(listener, nullptr, &error);
  std::printf("accepted: %p\n", static_cast<void*>(accepted));
  g_object_unref(client);
  g_object_unref(bound);
  g_object_unref(listener);
  g_object_unref(any_port);
  g_object_unref(loopback);
}

// A listening socket on the loopback address and a client connected to it, for the accepting
// plants. False when there is no network at all.
struct Connection {
  GSocket* listener = nullptr;
  GSocket* client = nullptr;
};
__attribute__((noinline)) bool Connect(Connection& connection, bool with_address) {
  GError* error = nullptr;
  connection.listener =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
  const bool listening = connection.listener &&
                         g_socket_bind(connection.listener, any_port, TRUE, &error) &&
                         g_socket_listen(connection.listener, &error);
  g_object_unref(any_port);
  g_object_unref(loopback);
  if (!listening) {
    std::fprintf(stderr, "no listening socket: %s\n", error ? error->message : "");
    return false;
  }
  if (!with_address) return true;
  GSocketAddress* bound = g_socket_get_local_address(connection.listener, &error);
  connection.client =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  const bool connected =
      bound && connection.client && g_socket_connect(connection.client, bound, nullptr, &error);
  if (bound) g_object_unref(bound);
  if (!connected) std::fprintf(stderr, "no connection: %s\n", error ? error->message : "");
  return connected;
}
void Disconnect(Connection& connection) {
  if (connection.client) g_object_unref(connection.client);
  if (connection.listener) g_object_unref(connection.listener);
}

// The local address of a listening socket, whose caller must release it.
__attribute__((noinline)) void PlantedLeakLocalAddress() {
  Connection connection;
  if (!Connect(connection, false)) return;
  GSocketAddress* address = g_socket_get_local_address(connection.listener, nullptr);
  std::printf("local address: %p\n", static_cast<void*>(address));
  Disconnect(connection);
}

// A connection taken from a socket listener, whose caller must release it: the listener
// accepts it on its socket for us, and hands it over.
__attribute__((noinline)) void PlantedLeakListenerConnection() {
  Connection connection;
  if (!Connect(connection, true)) return;
  GSocketListener* listener = g_socket_listener_new();
  if (g_socket_listener_add_socket(listener, connection.listener, nullptr, nullptr)) {
    GSocketConnection* accepted = g_socket_listener_accept(listener, nullptr, nullptr, nullptr);
    std::printf("listener connection: %p\n", static_cast<void*>(accepted));
  }
  g_object_unref(listener);
  Disconnect(connection);
}

// The same, accepted while the main loop runs: the listener accepts it when the loop tells it
// that a connection waits, and hands it to the callback, which must release it.
__attribute__((noinline)) void PlantedLeakAcceptedLater() {
  Connection connection;
  if (!Connect(connection, true)) return;
  GSocketListener* listener = g_socket_listener_new();
  bool done = false;
  if (g_socket_listener_add_socket(listener, connection.listener, nullptr, nullptr)) {
    g_socket_listener_accept_async(
        listener, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          GSocketConnection* accepted = g_socket_listener_accept_finish(
              G_SOCKET_LISTENER(source), result, nullptr, nullptr);
          std::printf("connection accepted later: %p\n", static_cast<void*>(accepted));
          *static_cast<bool*>(data) = true;
        },
        &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
  }
  g_object_unref(listener);
  Disconnect(connection);
}

// A printer of the toolkit's print-to-file backend, kept by a reference that is never released:
// the backend made the printer when the toolkit asked it to list its printers for us.
gboolean KeepThePrinter(GtkPrinter* printer, gpointer) {
  if (gtk_printer_is_virtual(printer)) g_object_ref(printer);
  return FALSE;
}
__attribute__((noinline)) void PlantedLeakFilePrinter() {
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  gtk_enumerate_printers(KeepThePrinter, nullptr, nullptr, TRUE);
}

// The address a socket listener actually listens on, which it hands back when asked: the caller
// must release it. The listener asks GIO's socket for it, as the network library's does.
__attribute__((noinline)) void PlantedLeakListenerAddress() {
  GSocketListener* listener = g_socket_listener_new();
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* effective = nullptr;
  if (g_socket_listener_add_address(listener, any_port, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr)) {
    std::printf("listening on: %p\n", static_cast<void*>(effective));
  }
  g_object_unref(any_port);
  g_object_unref(loopback);
  g_object_unref(listener);
}

// The web engine's boxed values copied into a value of ours, which is never unset: GLib's value
// calls make the copy with the engine's own copy function, and so with the script engine's
// allocator, on our behalf.
__attribute__((noinline)) void PlantedLeakProxySettingsValue() {
  WebKitNetworkProxySettings* settings =
      webkit_network_proxy_settings_new("http://127.0.0.1:9/", nullptr);
  GValue value = G_VALUE_INIT;
  g_value_init(&value, webkit_network_proxy_settings_get_type());
  g_value_set_boxed(&value, settings);
  std::printf("proxy settings value: %p\n", g_value_get_boxed(&value));
  webkit_network_proxy_settings_free(settings);
}
__attribute__((noinline)) void PlantedLeakCredentialValue() {
  WebKitCredential* credential =
      webkit_credential_new("planted", "secret", WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
  GValue value = G_VALUE_INIT;
  g_value_init(&value, WEBKIT_TYPE_CREDENTIAL);
  g_value_set_boxed(&value, credential);
  std::printf("credential value: %p\n", g_value_get_boxed(&value));
  webkit_credential_free(credential);
}

// The icon of a recently used file's type, which the toolkit asks GIO for on our behalf: the
// caller must release it. The list of recently used files is a private one, in a folder that
// goes when the plant ends.
__attribute__((noinline)) void PlantedLeakRecentFileIcon() {
  gchar* folder = g_dir_make_tmp("brenvo-planted-XXXXXX", nullptr);
  if (!folder) return;
  gchar* list = g_build_filename(folder, "recently-used.xbel", nullptr);
  auto* manager = static_cast<GtkRecentManager*>(
      g_object_new(GTK_TYPE_RECENT_MANAGER, "filename", list, nullptr));
  GtkRecentData data = {};
  data.mime_type = const_cast<gchar*>("text/plain");
  data.app_name = const_cast<gchar*>("planted");
  data.app_exec = const_cast<gchar*>("planted %u");
  const char* uri = "file:///planted/notes.txt";
  gtk_recent_manager_add_full(manager, uri, &data);
  if (GtkRecentInfo* info = gtk_recent_manager_lookup_item(manager, uri, nullptr)) {
    GIcon* icon = gtk_recent_info_get_gicon(info);
    std::printf("recent file icon: %p\n", static_cast<void*>(icon));
    gtk_recent_info_unref(info);
  }
  g_object_unref(manager);
  g_remove(list);
  g_rmdir(folder);
  g_free(list);
  g_free(folder);
}

// The error of a picture load whose reading was cancelled, which the picture loader hands back:
// GIO's file stream makes it for the loader as the loader reads, and the caller must free it.
__attribute__((noinline)) void PlantedLeakCancelledPictureError() {
  GFile* file = g_file_new_for_path("/dev/null");
  GFileInputStream* stream = g_file_read(file, nullptr, nullptr);
  if (!stream) {
    std::fprintf(stderr, "cannot read /dev/null\n");
    g_object_unref(file);
    return;
  }
  GCancellable* cancellable = g_cancellable_new();
  g_cancellable_cancel(cancellable);
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_stream(G_INPUT_STREAM(stream), cancellable, &error);
  if (picture) g_object_unref(picture);
  if (error) std::printf("picture load: %s\n", error->message);
  g_object_unref(cancellable);
  g_object_unref(stream);
  g_object_unref(file);
}

// The error of a server that cannot listen on a port already taken, which the network library
// hands back: GIO's socket makes it for the library, and the caller must free it.
__attribute__((noinline)) void PlantedLeakTakenPortError() {
  Connection taken;
  if (!Connect(taken, false)) return;
  GSocketAddress* address = g_socket_get_local_address(taken.listener, nullptr);
  const guint port = address ? g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address)) : 0;
  if (address) g_object_unref(address);
  SoupServer* server = soup_server_new(nullptr, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error) && error) {
    std::printf("listen: %s\n", error->message);
  }
  g_object_unref(server);
  Disconnect(taken);
}

// The description of a file that GIO looked up on a thread of its own, handed to the
// callback, which must release it. No frame of ours is on the stack that made it, so that a rule
// letting through whatever a system library made where no call of ours shows would let it
// through; nothing else of this plant leaks.
void PlantedLeakFileInfoFromAThread(GObject* file, GAsyncResult* result, gpointer done) {
  GFileInfo* info = g_file_query_info_finish(G_FILE(file), result, nullptr);
  std::printf("file info: %p\n", static_cast<void*>(info));
  *static_cast<bool*>(done) = true;
}
__attribute__((noinline)) void QueryAFileOnAThread() {
  GFile* file = g_file_new_for_path("/");
  bool done = false;
  g_file_query_info_async(file, G_FILE_ATTRIBUTE_STANDARD_NAME, G_FILE_QUERY_INFO_NONE,
                          G_PRIORITY_DEFAULT, nullptr, PlantedLeakFileInfoFromAThread, &done);
  while (!done) g_main_context_iteration(nullptr, TRUE);
  g_object_unref(file);
}

// A text copied in a test of the suite's test runner, and never freed: a suppression that names
// the test runner would hide every leak of the suite's tests.
__attribute__((noinline)) void PlantedLeakInATest() {
  char* copy = g_strdup("made in a test");
  std::printf("%s\n", copy);
}
TEST(PlantedLeak, InATest) { PlantedLeakInATest(); }
void RunTheTest() {
  int argc = 2;
  char program[] = "brenvo-planted-leak";
  char filter[] = "--gtest_filter=PlantedLeak.InATest";
  char* argv[] = {program, filter, nullptr};
  testing::InitGoogleTest(&argc, argv);
  if (RUN_ALL_TESTS() != 0) std::fprintf(stderr, "the planting test failed\n");
}

// A text copied in a handler that the main loop runs, as the program's handlers and the tests'
// waits run, and never freed: a suppression that names the main loop would hide nearly every
// leak of the program. The handler runs inside both of GLib's ways of running the loop.
__attribute__((noinline)) gboolean PlantedLeakInTheMainLoop(gpointer done) {
  char* copy = g_strdup("made in the main loop");
  std::printf("%s\n", copy);
  *static_cast<bool*>(done) = true;
  return G_SOURCE_REMOVE;
}
gboolean IterateUntilPlanted(gpointer loop) {
  bool done = false;
  g_idle_add(PlantedLeakInTheMainLoop, &done);
  while (!done) g_main_context_iteration(nullptr, TRUE);
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}
void RunTheMainLoop() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_idle_add(IterateUntilPlanted, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

// Overwrites the stack below the caller's frame, where the planted functions ran: a pointer to
// leaked memory left there would still be found when the leaks are looked for at exit, whose
// frames reach as deep.
__attribute__((noinline)) void ClearStack() {
  volatile char area[64 * 1024];
  for (std::size_t i = 0; i < sizeof area; ++i) area[i] = 0;
}

struct Leak {
  const char* name;
  void (*plant)();
  // The function of ours whose allocation leaks, or "*" when no frame of ours is on the stack
  // of the leak and every leak of the plant is planted.
  const char* maker;
  bool needs_display;
};

const Leak kLeaks[] = {
    {"script-value-text", PlantedLeakScriptValueText, "PlantedLeakScriptValueText", false},
    {"cancellation-error", PlantedLeakCancellationError, "PlantedLeakCancellationError", false},
    {"dropped-async-error", RunACancelledAsyncOperation, "PlantedLeakDroppedAsyncError", false},
    {"guessed-content-type", PlantedLeakGuessedContentType, "PlantedLeakGuessedContentType",
     false},
    {"content-type-from-a-closure", PlantedLeakContentTypeFromAClosure,
     "PlantedLeakContentTypeFromAClosure", false},
    {"font-pattern", PlantedLeakFontPattern, "PlantedLeakFontPattern", false},
    {"page-setup-dialog", BuildThePageSetupDialog, "PlantedLeakCopyOnChange", true},
    {"accepted-socket", PlantedLeakAcceptedSocket, "PlantedLeakAcceptedSocket", false},
    {"script-string", PlantedLeakScriptString, "PlantedLeakScriptString", false},
    {"security-origin", PlantedLeakSecurityOrigin, "PlantedLeakSecurityOrigin", false},
    {"user-script", PlantedLeakUserScript, "PlantedLeakUserScript", false},
    {"page-setup-value", PlantedLeakPageSetupValue, "PlantedLeakPageSetupValue", false},
    {"local-address", PlantedLeakLocalAddress, "PlantedLeakLocalAddress", false},
    {"listener-connection", PlantedLeakListenerConnection, "PlantedLeakListenerConnection",
     false},
    {"accepted-later", PlantedLeakAcceptedLater, "PlantedLeakAcceptedLater", false},
    {"file-printer", PlantedLeakFilePrinter, "PlantedLeakFilePrinter", true},
    {"listener-address", PlantedLeakListenerAddress, "PlantedLeakListenerAddress", false},
    {"proxy-settings-value", PlantedLeakProxySettingsValue, "PlantedLeakProxySettingsValue",
     false},
    {"credential-value", PlantedLeakCredentialValue, "PlantedLeakCredentialValue", false},
    {"recent-file-icon", PlantedLeakRecentFileIcon, "PlantedLeakRecentFileIcon", true},
    {"cancelled-picture-error", PlantedLeakCancelledPictureError,
     "PlantedLeakCancelledPictureError", false},
    {"taken-port-error", PlantedLeakTakenPortError, "PlantedLeakTakenPortError", false},
    {"file-info-from-a-thread", QueryAFileOnAThread, "*", false},
    {"in-a-test", RunTheTest, "PlantedLeakInATest", false},
    {"in-the-main-loop", RunTheMainLoop, "PlantedLeakInTheMainLoop", false},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Leak& leak : kLeaks) std::printf("%s %s\n", leak.name, leak.maker);
    return 0;
  }
  for (const Leak& leak : kLeaks) {
    if (argc != 2 || std::strcmp(argv[1], leak.name) != 0) continue;
    if (leak.needs_display && !gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "no display\n");
      return 2;
    }
    leak.plant();
    ClearStack();
    return 0;
  }
  std::fprintf(stderr, "usage: %s --list | NAME\n", argv[0]);
  return 2;
}
