#pragma once

#include <map>
#include <string>

typedef struct _SoupServer SoupServer;

namespace brenvo_test {

// An HTTP server on 127.0.0.1 with a port chosen by the system, serving pages that the test
// gives it. It runs on the default main context, so it answers while the test waits with
// WaitUntil. Paths that were not added answer 404.
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Serves `body` at `path` (which starts with '/') with the given content type.
  void AddPage(const std::string& path, const std::string& body,
               const std::string& content_type = "text/html; charset=utf-8");

  // The full address of a path on this server, such as "http://127.0.0.1:41234/a.html".
  std::string Url(const std::string& path) const;

  // How many requests reached the path so far.
  int HitCount(const std::string& path) const;

 private:
  struct Page {
    std::string body;
    std::string content_type;
  };
  static void HandleRequest(SoupServer*, void* message, const char* path, void* query, void* self);

  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
  std::map<std::string, Page> pages_;
  std::map<std::string, int> hits_;
};

}  // namespace brenvo_test
