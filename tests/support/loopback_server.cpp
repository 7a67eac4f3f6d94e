/*
 * Serves test pages over HTTP with libsoup on a loopback port the system picks; each request is
 * counted in hits_, looked up by path in pages_ and answered according to the page's kind.
 * Trickling and held answers outlive the handler: each gets a heap Trickle that holds a reference
 * to the message and listens for its "finished" signal. It stays in trickles_ until EndTrickle
 * frees it, when the client hangs up or the server is destroyed. Held answers wait there, with
 * their path set, until ReleaseHeld sends the rest.
 */
#include "support/loopback_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace brenvo_test {

// State of one answer that stays open after HandleRequest returns; source is the timeout id (0 for
// held answers) and finished the signal handler id, both undone in EndTrickle.
struct LoopbackServer::Trickle {
  LoopbackServer* server = nullptr;
  SoupServerMessage* message = nullptr;
  guint source = 0;
  gulong finished = 0;
  // The path stays empty for trickles and for held answers already released, so ReleaseHeld
  // matches only held answers still waiting.
  std::string path;  // A held answer's path and the bytes it still holds back.
  std::string rest;
};

LoopbackServer::LoopbackServer() {
  server_ = soup_server_new(nullptr, nullptr);
  // A null path registers the handler for every path; the capture-free lambda converts to a plain
  // callback and forwards to HandleRequest with this as user data.
  soup_server_add_handler(
      server_, nullptr,
      [](SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
         gpointer self) { HandleRequest(server, message, path, query, self); },
      this, nullptr);
  GError* error = nullptr;
  // Port 0 lets the system choose. On failure the server is unreferenced here, because a throwing
  // constructor never runs the destructor.
  if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    g_object_unref(server_);
    throw std::runtime_error("loopback server cannot listen: " + text);
  }
  // The chosen port is read back from the listening URI; with no URI, port_ stays 0.
  GSList* uris = soup_server_get_uris(server_);
  if (uris) {
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  }
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LoopbackServer::~LoopbackServer() {
  while (!trickles_.empty()) EndTrickle(*trickles_.begin());
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void LoopbackServer::AddPage(const std::string& path, const std::string& body,
                             const std::string& content_type) {
  pages_[path] = Page{body, content_type};
  // Dropping the disposition means a path turned from an attachment back into a page loses its
  // Content-Disposition header.
  dispositions_.erase(path);
}

void LoopbackServer::AddAttachment(const std::string& path, const std::string& body,
                                   const std::string& content_type,
                                   const std::string& file_name) {
  pages_[path] = Page{body, content_type};
  dispositions_[path] = "attachment; filename=\"" + file_name + "\"";
}

void LoopbackServer::AddPageWithStatus(const std::string& path, unsigned status,
                                       const std::string& body, const std::string& content_type) {
  pages_[path] = Page{body, content_type, Kind::kPage, status};
}

void LoopbackServer::AddRedirect(const std::string& path, const std::string& location) {
  pages_[path] = Page{location, "", Kind::kRedirect};
}

void LoopbackServer::AddChunkedPage(const std::string& path, const std::string& body,
                                    const std::string& content_type) {
  pages_[path] = Page{body, content_type, Kind::kChunked};
}

void LoopbackServer::AddTrickle(const std::string& path, const std::string& content_type) {
  pages_[path] = Page{"", content_type, Kind::kTrickle};
}

void LoopbackServer::AddHeldPage(const std::string& path, const std::string& body,
                                 std::size_t sent, const std::string& content_type) {
  // sent is clamped to the body size so the append and substr stay in range; a 10-byte body with
  // sent 25 sends all 10 bytes and holds back nothing.
  pages_[path] = Page{body, content_type, Kind::kHeld, 200, std::min(sent, body.size())};
}

int LoopbackServer::ReleaseHeld(const std::string& path) {
  std::vector<Trickle*> held;
  for (Trickle* trickle : trickles_)
    if (trickle->path == path) held.push_back(trickle);
  for (Trickle* trickle : held) {
    // Completing the body makes the bytes sent match the length announced in HandleRequest;
    // unpausing lets libsoup write them.
    SoupMessageBody* body = soup_server_message_get_response_body(trickle->message);
    soup_message_body_append(body, SOUP_MEMORY_COPY, trickle->rest.data(), trickle->rest.size());
    soup_message_body_complete(body);
    soup_server_message_unpause(trickle->message);
    trickle->path.clear();  // Released: it ends by itself once it has been sent.
  }
  return static_cast<int>(held.size());
}

// Timer callback: appends one byte and unpauses the paused message so libsoup writes it as a
// chunk; returning CONTINUE keeps the timer until EndTrickle removes it.
int LoopbackServer::OnTrickleTick(void* raw) {
  auto* trickle = static_cast<Trickle*>(raw);
  SoupMessageBody* body = soup_server_message_get_response_body(trickle->message);
  soup_message_body_append(body, SOUP_MEMORY_STATIC, "\x89", 1);
  soup_server_message_unpause(trickle->message);
  return G_SOURCE_CONTINUE;
}

// Connected to the message's "finished" signal; the first argument, the message, is not needed.
void LoopbackServer::OnTrickleFinished(void*, void* raw) {
  auto* trickle = static_cast<Trickle*>(raw);
  trickle->server->EndTrickle(trickle);
}

void LoopbackServer::EndTrickle(Trickle* trickle) {
  trickles_.erase(trickle);
  // The timer is removed before the Trickle is deleted so no later tick touches freed memory; the
  // unref drops the reference taken in HandleRequest.
  if (trickle->source) g_source_remove(trickle->source);
  g_signal_handler_disconnect(trickle->message, trickle->finished);
  g_object_unref(trickle->message);
  delete trickle;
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
  // Every request is counted, unknown paths that answer 404 included.
  ++self->hits_[path];
  auto it = self->pages_.find(path);
  if (it == self->pages_.end()) {
    static const char kNotFound[] = "<html><body>not found</body></html>";
    soup_server_message_set_status(message, 404, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kNotFound,
                                     sizeof kNotFound - 1);
    return;
  }
  const Page& page = it->second;
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  switch (page.kind) {
    case Kind::kRedirect:
      // For redirects the page's body holds the location.
      soup_server_message_set_redirect(message, 302, page.body.c_str());
      return;
    case Kind::kChunked: {
      soup_server_message_set_status(message, 200, nullptr);
      soup_message_headers_set_content_type(headers, page.content_type.c_str(), nullptr);
      soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
      SoupMessageBody* body = soup_server_message_get_response_body(message);
      constexpr std::size_t kChunk = 64 * 1024;
      // Appended in 64 KiB pieces: a 150000-byte body goes out as 65536, 65536 and 18928 bytes; an
      // empty body skips the loop and is completed empty.
      for (std::size_t at = 0; at < page.body.size(); at += kChunk) {
        soup_message_body_append(body, SOUP_MEMORY_COPY, page.body.data() + at,
                                 std::min(kChunk, page.body.size() - at));
      }
      soup_message_body_complete(body);
      return;
    }
    case Kind::kTrickle: {
      soup_server_message_set_status(message, 200, nullptr);
      soup_message_headers_set_content_type(headers, page.content_type.c_str(), nullptr);
      soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
      auto* trickle = new Trickle;
      trickle->server = self;
      trickle->message = SOUP_SERVER_MESSAGE(g_object_ref(message));
      trickle->finished =
          g_signal_connect(message, "finished", G_CALLBACK(OnTrickleFinished), trickle);
      // Fires every 1000 ms; pausing the message keeps libsoup waiting for these ticks instead of
      // ending the answer.
      trickle->source = g_timeout_add(1000, OnTrickleTick, trickle);
      self->trickles_.insert(trickle);
      soup_server_message_pause(message);
      return;
    }
    case Kind::kHeld: {
      soup_server_message_set_status(message, 200, nullptr);
      soup_message_headers_set_content_type(headers, page.content_type.c_str(), nullptr);
      // The full length is announced although only the first page.sent bytes are appended now.
      soup_message_headers_set_content_length(headers, static_cast<goffset>(page.body.size()));
      SoupMessageBody* body = soup_server_message_get_response_body(message);
      soup_message_body_append(body, SOUP_MEMORY_COPY, page.body.data(), page.sent);
      auto* held = new Trickle;
      held->server = self;
      held->message = SOUP_SERVER_MESSAGE(g_object_ref(message));
      held->finished = g_signal_connect(message, "finished", G_CALLBACK(OnTrickleFinished), held);
      held->path = path;
      held->rest = page.body.substr(page.sent);
      self->trickles_.insert(held);
      return;
    }
    case Kind::kPage:
      break;
  }
  // The status is 200 unless AddPageWithStatus set another; only paths added as attachments have a
  // disposition.
  soup_server_message_set_status(message, page.status, nullptr);
  if (auto disposition = self->dispositions_.find(path); disposition != self->dispositions_.end())
    soup_message_headers_replace(headers, "Content-Disposition", disposition->second.c_str());
  soup_server_message_set_response(message, page.content_type.c_str(), SOUP_MEMORY_COPY,
                                   page.body.data(), page.body.size());
}

}  // namespace brenvo_test
