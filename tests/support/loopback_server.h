#pragma once

#include <map>
#include <set>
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

  // Serves `body` at `path` as a file to be saved rather than shown (Content-Disposition:
  // attachment) under the name `file_name`.
  void AddAttachment(const std::string& path, const std::string& body,
                     const std::string& content_type, const std::string& file_name);

  // Serves `body` at `path` with another status than 200, such as an error page.
  void AddPageWithStatus(const std::string& path, unsigned status, const std::string& body,
                         const std::string& content_type);

  // Answers `path` with a redirect (status 302) to `location`, which may be any text.
  void AddRedirect(const std::string& path, const std::string& location);

  // Serves `body` at `path` in chunks, without announcing its length beforehand.
  void AddChunkedPage(const std::string& path, const std::string& body,
                      const std::string& content_type);

  // Answers `path` with status 200 and then one byte a second for as long as the client
  // listens, never ending the body.
  void AddTrickle(const std::string& path, const std::string& content_type);

  // Serves `body` at `path` with its length announced, but sends only its first `sent` bytes
  // until ReleaseHeld(path) sends the rest, as a slow server does.
  void AddHeldPage(const std::string& path, const std::string& body, std::size_t sent,
                   const std::string& content_type);
  // Sends the rest of every answer of `path` that is held; returns how many there were.
  int ReleaseHeld(const std::string& path);

  // How many trickling or held answers are still being sent (the client has not hung up).
  int OpenTrickles() const { return static_cast<int>(trickles_.size()); }

  // The full address of a path on this server, such as "http://127.0.0.1:41234/a.html".
  std::string Url(const std::string& path) const;

  // How many requests reached the path so far.
  int HitCount(const std::string& path) const;

 private:
  enum class Kind { kPage, kRedirect, kChunked, kTrickle, kHeld };
  struct Page {
    std::string body;
    std::string content_type;
    Kind kind = Kind::kPage;
    unsigned status = 200;
    std::size_t sent = 0;  // kHeld: the bytes sent before the rest is released.
  };
  struct Trickle;
  static int OnTrickleTick(void* trickle);
  static void OnTrickleFinished(void* message, void* trickle);
  void EndTrickle(Trickle* trickle);
  static void HandleRequest(SoupServer*, void* message, const char* path, void* query, void* self);

  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
  std::map<std::string, Page> pages_;
  std::map<std::string, int> hits_;
  // The Content-Disposition header of a path's answer, for the paths that have one.
  std::map<std::string, std::string> dispositions_;
  std::set<Trickle*> trickles_;
};

}  // namespace brenvo_test
