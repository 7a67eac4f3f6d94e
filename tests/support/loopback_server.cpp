#include "support/loopback_server.h"

#include <libsoup/soup.h>

#include <stdexcept>

namespace brenvo_test {

LoopbackServer::LoopbackServer() {
  server_ = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(
      server_, nullptr,
      [](SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
         gpointer self) { HandleRequest(server, message, path, query, self); },
      this, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    g_object_unref(server_);
    throw std::runtime_error("loopback server cannot listen: " + text);
  }
  GSList* uris = soup_server_get_uris(server_);
  if (uris) {
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  }
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LoopbackServer::~LoopbackServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void LoopbackServer::AddPage(const std::string& path, const std::string& body,
                             const std::string& content_type) {
  pages_[path] = Page{body, content_type};
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackServer::HitCount(const std::string& path) const {
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

void LoopbackServer::HandleRequest(SoupServer*, void* raw_message, const char* path, void*,
                                   void* raw_self) {
  auto* self = static_cast<LoopbackServer*>(raw_self);
  auto* message = static_cast<SoupServerMessage*>(raw_message);
  ++self->hits_[path];
  auto it = self->pages_.find(path);
  if (it == self->pages_.end()) {
    static const char kNotFound[] = "<html><body>not found</body></html>";
    soup_server_message_set_status(message, 404, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kNotFound,
                                     sizeof kNotFound - 1);
    return;
  }
  soup_server_message_set_status(message, 200, nullptr);
  soup_server_message_set_response(message, it->second.content_type.c_str(), SOUP_MEMORY_COPY,
                                   it->second.body.data(), it->second.body.size());
}

}  // namespace brenvo_test
