#include "platform/page_icons.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file_io.h"
#include "platform/main_loop.h"
#include "platform/web_browser.h"
#include "platform/web_engine.h"

namespace {

// Fetches run on a few threads of their own: a page-heavy Library loads many pages at once,
// and one thread per fetch would start a hundred threads for a hundred Page-Tabs.
constexpr int kWorkerCount = 4;
constexpr int kMaxRedirects = 5;
// Pictures larger than this on either side are refused before they are decoded in full.
constexpr int kMaxDecodedSide = 1024;

// The script that finds the page's icon link. It runs in the program's own script world, so
// the page cannot change what it sees of the document's functions; it answers the document's
// address and the raw text of the href of the first link, in document order, whose rel names
// "icon" among its words (which takes in the older "shortcut icon" as well), one per line.
constexpr const char kFindIconScript[] = R"js(
  let href = '';
  for (const link of document.getElementsByTagName('link')) {
    const rel = link.getAttribute('rel');
    if (rel === null) continue;
    const words = rel.toLowerCase().split(/[\t\n\f\r ]+/);
    if (!words.includes('icon')) continue;
    const value = link.getAttribute('href');
    if (value) { href = value; break; }
  }
  return document.URL + '\n' + href;
)js";

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = g_ascii_tolower(c);
  return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A parsed address, released with the object.
struct UriRef {
  GUri* uri = nullptr;
  explicit UriRef(std::string_view text) {
    std::string copy(text);
    uri = g_uri_parse(copy.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  }
  ~UriRef() {
    if (uri) g_uri_unref(uri);
  }
  UriRef(const UriRef&) = delete;
  UriRef& operator=(const UriRef&) = delete;
  explicit operator bool() const { return uri != nullptr; }
  std::string Scheme() const { return uri ? Lower(g_uri_get_scheme(uri)) : std::string(); }
  std::string Host() const {
    const char* host = uri ? g_uri_get_host(uri) : nullptr;
    return host ? host : "";
  }
};

// Icons come over http and https only. Their callers also want a host: GLib accepts
// "http:favicon.ico" as an address with a path alone, which would never find the site's icon.
bool IsWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// ---------------------------------------------------------------------------------------------
// Pixbufs handed between threads

struct PixbufRef {
  GdkPixbuf* pixbuf = nullptr;
  explicit PixbufRef(GdkPixbuf* p = nullptr) : pixbuf(p) {}
  ~PixbufRef() {
    if (pixbuf) g_object_unref(pixbuf);
  }
  PixbufRef(const PixbufRef&) = delete;
  PixbufRef& operator=(const PixbufRef&) = delete;
};

struct DecodedIcons {
  std::shared_ptr<PixbufRef> large;
  std::shared_ptr<PixbufRef> small;
  bool ok() const { return large && large->pixbuf && small && small->pixbuf; }
};

// The loader of the picture format the bytes start with, or null for anything else. Only the
// formats that sites use for icons are decoded.
const char* SniffIconFormat(const std::string& bytes) {
  auto starts = [&](const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return "png";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
  if (starts("\xFF\xD8\xFF", 3)) return "jpeg";
  if (starts("BM", 2)) return "bmp";
  if (starts("\0\0\1\0", 4)) return "ico";
  return nullptr;
}

// Whether the size fields of a BMP or ICO file, which their readers trust to size a buffer
// before they look at the picture, stay within the bytes there are. A picture whose header
// names gigabytes would otherwise cost that much memory before it fails.
bool SizeFieldsFit(const std::string& bytes, const char* format) {
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (std::strcmp(format, "bmp") == 0) {
    // The file header (14 bytes), then the picture header, whose first field is its length.
    return bytes.size() >= 18 && u32(14) <= bytes.size() - 14;
  }
  if (std::strcmp(format, "ico") == 0) {
    // A directory of 16-byte entries after a 6-byte header; each names its picture's length
    // and where it starts.
    const std::size_t count = bytes.size() >= 6 ? u16(4) : 0;
    if (count == 0 || 6 + 16 * count > bytes.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t entry = 6 + 16 * i;
      const std::size_t length = u32(entry + 8);
      const std::size_t start = u32(entry + 12);
      if (start > bytes.size() || length > bytes.size() - start) return false;
    }
  }
  return true;
}

struct LoaderState {
  bool too_large = false;
};

DecodedIcons DecodeIcon(const std::string& bytes) {
  DecodedIcons icons;
  const char* format = SniffIconFormat(bytes);
  if (!format || !SizeFieldsFit(bytes, format)) return icons;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, nullptr);
  if (!loader) return icons;
  LoaderState state;
  g_signal_connect(
      loader, "size-prepared",
      G_CALLBACK(+[](GdkPixbufLoader* self, int width, int height, gpointer data) {
        if (width <= 0 || height <= 0 || width > kMaxDecodedSide || height > kMaxDecodedSide) {
          static_cast<LoaderState*>(data)->too_large = true;
          // A size of nothing tells the format's reader to stop before it allocates the
          // picture: a header that names a huge picture must not cost its memory.
          gdk_pixbuf_loader_set_size(self, 0, 0);
        }
      }),
      &state);
  // The bytes go in in pieces so that a picture that names a huge size is given up as soon as
  // its header has been read.
  constexpr std::size_t kPiece = 4096;
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size() && !state.too_large; at += kPiece) {
    const std::size_t length = std::min(kPiece, bytes.size() - at);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), length,
                                 nullptr);
  }
  GError* error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_error_free(error);
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
  if (ok && closed && !state.too_large && picture) {
    GdkPixbuf* large = gdk_pixbuf_scale_simple(picture, 32, 32, GDK_INTERP_BILINEAR);
    GdkPixbuf* small = gdk_pixbuf_scale_simple(picture, 16, 16, GDK_INTERP_BILINEAR);
    icons.large = std::make_shared<PixbufRef>(large);
    icons.small = std::make_shared<PixbufRef>(small);
  }
  g_signal_handlers_disconnect_matched(loader, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &state);
  g_object_unref(loader);
  if (!icons.ok()) icons = {};
  return icons;
}

// ---------------------------------------------------------------------------------------------
// The cache

// The cached bytes of an icon, when there is a file younger than a day and not larger than a
// download may be.
std::optional<std::string> ReadCachedIcon(const std::string& path) {
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
  const gint64 age = now - static_cast<gint64>(info.st_mtime);
  // A file dated well in the future (a clock set back) counts as expired too.
  if (age >= static_cast<gint64>(kPageIconCacheHours) * 3600 || age < -60) return std::nullopt;
  if (info.st_size <= 0 || static_cast<std::size_t>(info.st_size) > kPageIconMaxBytes)
    return std::nullopt;
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
  std::string bytes(contents, length);
  g_free(contents);
  if (bytes.size() > kPageIconMaxBytes) return std::nullopt;
  return bytes;
}

void StoreCachedIcon(const std::string& path, const std::string& bytes) {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return;
  // GLib writes a file of its own name beside the target and renames it over the target once
  // it is complete, so a reader never sees half an icon and two fetches of one address do not
  // mix their bytes.
  g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
}

// Removes the icons that have expired and files that a write left behind, so that the folder
// does not keep the icon of every site ever visited.
void PruneCache(const std::string& folder) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return;
  const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
  while (const char* name = g_dir_read_name(dir)) {
    const std::string path = folder + "/" + name;
    GStatBuf info;
    if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const gint64 age = now - static_cast<gint64>(info.st_mtime);
    const bool icon = g_str_has_suffix(name, ".ico");
    const gint64 limit = icon ? static_cast<gint64>(kPageIconCacheHours) * 3600 : 3600;
    if (age >= limit || age < -60) g_unlink(path.c_str());
  }
  g_dir_close(dir);
}

// ---------------------------------------------------------------------------------------------
// The download

struct ObjectRef {
  gpointer object = nullptr;
  explicit ObjectRef(gpointer o = nullptr) : object(o) {}
  ~ObjectRef() {
    if (object) g_object_unref(object);
  }
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
};

std::optional<std::string> Download(SoupSession* session, const std::string& address,
                                    GCancellable* cancellable) {
  std::string current = address;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (g_cancellable_is_cancelled(cancellable)) return std::nullopt;
    GUri* uri = g_uri_parse(current.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    const char* host = g_uri_get_host(uri);
    if (!IsWebScheme(Lower(g_uri_get_scheme(uri))) || !host || !*host) {
      g_uri_unref(uri);
      return std::nullopt;
    }
    SoupMessage* message = soup_message_new_from_uri("GET", uri);
    g_uri_unref(uri);
    if (!message) return std::nullopt;
    ObjectRef message_ref(message);
    // Redirects are followed here, not by the session, so that each target is checked: a
    // redirect to a file or to any other service than http and https is refused.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    GError* error = nullptr;
    GInputStream* stream = soup_session_send(session, message, cancellable, &error);
    if (error) g_error_free(error);
    if (!stream) return std::nullopt;
    ObjectRef stream_ref(stream);
    const unsigned status = soup_message_get_status(message);
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    if (status >= 300 && status < 400) {
      const char* location = headers ? soup_message_headers_get_one(headers, "Location") : nullptr;
      if (!location || !*location) return std::nullopt;
      gchar* next = g_uri_resolve_relative(current.c_str(), location, G_URI_FLAGS_ENCODED, nullptr);
      if (!next) return std::nullopt;
      current = next;
      g_free(next);
      g_input_stream_close(stream, nullptr, nullptr);
      continue;
    }
    if (status < 200 || status >= 300) return std::nullopt;
    if (headers && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        soup_message_headers_get_content_length(headers) > static_cast<goffset>(kPageIconMaxBytes))
      return std::nullopt;
    std::string bytes;
    std::vector<char> buffer(16 * 1024);
    for (;;) {
      gssize got = g_input_stream_read(stream, buffer.data(), buffer.size(), cancellable, &error);
      if (got < 0) {
        if (error) g_error_free(error);
        return std::nullopt;
      }
      if (got == 0) break;
      if (bytes.size() + static_cast<std::size_t>(got) > kPageIconMaxBytes) return std::nullopt;
      bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    g_input_stream_close(stream, nullptr, nullptr);
    return bytes;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The workers

// The job that cleans the cache folder (its path in `cache_path`); request ids start at 1.
constexpr std::uint64_t kPruneJob = 0;

struct Job {
  std::uint64_t id = 0;
  std::string address;
  std::string cache_path;
};

// Requests waiting for their result, on the user-interface thread only.
struct Pending {
  std::weak_ptr<const void> browser;
  bool has_browser = false;
  std::weak_ptr<const void> receiver;
  std::uint64_t tag = 0;
  PageIconCallback done;
  std::string fetched;  // The address a worker was asked for; empty when none was.
};

// The icon addresses that gave no icon in this run, in lower case, oldest first: a site without
// an icon is not asked again each time one of its pages loads. The table is bounded; the oldest
// address leaves it first. User-interface thread only.
class FailedLookups {
 public:
  bool Holds(const std::string& address) const { return known_.count(Lower(address)) != 0; }
  void Add(const std::string& address) {
    std::string key = Lower(address);
    if (!known_.insert(key).second) return;
    order_.push_back(std::move(key));
    if (order_.size() > kPageIconFailedLookups) {
      known_.erase(order_.front());
      order_.pop_front();
    }
  }
  void Clear() {
    known_.clear();
    order_.clear();
  }

 private:
  std::unordered_set<std::string> known_;
  std::deque<std::string> order_;
};

FailedLookups& Failures() {
  static auto* failures = new FailedLookups();
  return *failures;
}

std::unordered_map<std::uint64_t, Pending>& PendingRequests() {
  static auto* pending = new std::unordered_map<std::uint64_t, Pending>();
  return *pending;
}

std::uint64_t NextRequestId() {
  static std::uint64_t next = 0;
  return ++next;
}

// The lifetime that every result is posted to. It lives for the whole run.
const Lifeline& Deliveries() {
  static auto* lifeline = new Lifeline();
  return *lifeline;
}

WebIconPair Wrap(const DecodedIcons& icons) {
  WebIconPair pair;
  if (icons.ok()) {
    pair.large = Glib::wrap(GDK_PIXBUF(g_object_ref(icons.large->pixbuf)));
    pair.small = Glib::wrap(GDK_PIXBUF(g_object_ref(icons.small->pixbuf)));
  }
  return pair;
}

void Deliver(std::uint64_t id, const DecodedIcons& icons) {
  auto& pending = PendingRequests();
  auto found = pending.find(id);
  if (found == pending.end()) return;
  Pending request = std::move(found->second);
  pending.erase(found);
  if (!request.fetched.empty() && !icons.ok()) Failures().Add(request.fetched);
  if (request.receiver.expired()) return;
  if (request.has_browser && request.browser.expired()) return;
  if (request.done) request.done(request.tag, Wrap(icons));
}

void PostResult(std::uint64_t id, DecodedIcons icons) {
  InvokeOnUiThread(Deliveries().Watch(), [id, icons] { Deliver(id, icons); });
}

class Fetcher {
 public:
  Fetcher() {
    for (int i = 0; i < kWorkerCount; ++i) workers_.emplace_back([this] { Work(); });
    watchdog_ = std::thread([this] { Watch(); });
  }

  ~Fetcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      queue_.clear();
      for (auto& [id, running] : running_) g_cancellable_cancel(running.cancellable);
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    watchdog_.join();
  }

  void Add(Job job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

  int RunningCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(running_.size());
  }

 private:
  struct Active {
    GCancellable* cancellable;
    std::chrono::steady_clock::time_point deadline;
  };

  void Work() {
    SoupSession* session = soup_session_new();
    soup_session_set_timeout(session, kPageIconTimeLimitSeconds);
    soup_session_set_user_agent(session, "Brenvo");
    for (;;) {
      Job job;
      GCancellable* cancellable = g_cancellable_new();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
          g_object_unref(cancellable);
          break;
        }
        job = std::move(queue_.front());
        queue_.pop_front();
        running_[job.id] = {cancellable, std::chrono::steady_clock::now() +
                                             std::chrono::seconds(kPageIconTimeLimitSeconds)};
      }
      wake_.notify_all();  // The watchdog learns of the new deadline.
      if (job.id == kPruneJob) {
        PruneCache(job.cache_path);
        std::lock_guard<std::mutex> lock(mutex_);
        running_.erase(job.id);
        g_object_unref(cancellable);
        continue;
      }
      DecodedIcons icons = Fetch(session, job, cancellable);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        running_.erase(job.id);
      }
      g_object_unref(cancellable);
      PostResult(job.id, std::move(icons));
    }
    g_object_unref(session);
  }

  static DecodedIcons Fetch(SoupSession* session, const Job& job, GCancellable* cancellable) {
    if (!job.cache_path.empty()) {
      if (std::optional<std::string> cached = ReadCachedIcon(job.cache_path)) {
        DecodedIcons icons = DecodeIcon(*cached);
        if (icons.ok()) return icons;
        g_unlink(job.cache_path.c_str());
      }
    }
    std::optional<std::string> bytes = Download(session, job.address, cancellable);
    if (!bytes || g_cancellable_is_cancelled(cancellable)) return {};
    DecodedIcons icons = DecodeIcon(*bytes);
    if (icons.ok() && !job.cache_path.empty()) StoreCachedIcon(job.cache_path, *bytes);
    return icons;
  }

  // Cancels each fetch that runs past its time limit: a server that trickles its answer keeps
  // every single read short, so the session's own timeout would never end it.
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      auto next = std::chrono::steady_clock::time_point::max();
      const auto now = std::chrono::steady_clock::now();
      for (auto& [id, running] : running_) {
        if (running.deadline <= now) {
          g_cancellable_cancel(running.cancellable);
        } else {
          next = std::min(next, running.deadline);
        }
      }
      if (next == std::chrono::steady_clock::time_point::max()) {
        wake_.wait(lock);
      } else {
        wake_.wait_until(lock, next);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::map<std::uint64_t, Active> running_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::thread watchdog_;
};

std::unique_ptr<Fetcher>& TheFetcher() {
  static auto* fetcher = new std::unique_ptr<Fetcher>();
  return *fetcher;
}

std::uint64_t Submit(const std::string& address, std::weak_ptr<const void> browser,
                     bool has_browser, std::weak_ptr<const void> receiver, std::uint64_t tag,
                     PageIconCallback done) {
  const std::uint64_t id = NextRequestId();
  PendingRequests()[id] =
      Pending{std::move(browser), has_browser, std::move(receiver), tag, std::move(done), {}};
  std::string icon = address.substr(0, std::min(address.size(), kPageIconMaxAddress));
  UriRef uri(icon);
  if (!uri || !IsWebScheme(uri.Scheme()) || uri.Host().empty() || Failures().Holds(icon)) {
    // Nothing to fetch, or nothing came of it before: the one answer still comes, later, as
    // for a failed download.
    PostResult(id, {});
    return id;
  }
  PendingRequests()[id].fetched = icon;
  std::unique_ptr<Fetcher>& fetcher = TheFetcher();
  const std::string folder = PageIconCacheFolder();
  if (!fetcher) {
    fetcher = std::make_unique<Fetcher>();
    // Each start of the workers first clears out what has expired.
    fetcher->Add(Job{kPruneJob, "", folder});
  }
  fetcher->Add(Job{id, icon, folder.empty() ? std::string() : PageIconCachePath(folder, icon)});
  return id;
}

}  // namespace

bool IsHttpUrl(std::string_view text) {
  const std::string lower = Lower(text.substr(0, std::min<std::size_t>(text.size(), 8)));
  return StartsWith(lower, "http://") || StartsWith(lower, "https://") ||
         StartsWith(lower, "http:\\\\") || StartsWith(lower, "https:\\\\");
}

bool IsFileUrl(std::string_view text) {
  UriRef uri(text);
  return uri && uri.Scheme() == "file";
}

WebIconPair DecodePageIcon(const std::string& bytes) { return Wrap(DecodeIcon(bytes)); }

std::string ResolveFaviconUrl(std::string_view href, std::string_view document_url) {
  // With no icon link the site's own "/favicon.ico" is asked for.
  const std::string address = href.empty() ? std::string("/favicon.ico") : std::string(href);
  if (IsHttpUrl(address)) return address;
  UriRef page(document_url);
  // A page whose own address does not parse gives no base to resolve the link against, and the
  // link itself is no address that could be fetched.
  if (!page) return std::string();
  // Only a web page's icon can be fetched; a relative link on any other page names nothing.
  if (!IsWebScheme(page.Scheme()) || page.Host().empty()) return std::string();
  // The link is resolved the way the page itself resolves it: against the page's folder, with
  // the page's scheme and port. Resolving against the host's root or dropping the port would
  // ask another folder or another server for the icon, and a site on a non-standard port would
  // never show its own.
  GUri* resolved = g_uri_parse_relative(page.uri, address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!resolved) return std::string();
  std::string result;
  // A link such as "https:/x" resolves to a web address without a host, which names no server.
  const char* host = g_uri_get_host(resolved);
  if (IsWebScheme(Lower(g_uri_get_scheme(resolved))) && host && *host) {
    gchar* text = g_uri_to_string(resolved);
    result = text ? text : "";
    g_free(text);
  }
  g_uri_unref(resolved);
  return result;
}

std::string PageIconCachePath(const std::string& cache_folder, std::string_view icon_url) {
  // Addresses are compared without regard to case, so they are hashed in lower case.
  const std::string lower = Lower(icon_url);
  gchar* hash = g_compute_checksum_for_string(G_CHECKSUM_SHA256, lower.c_str(),
                                              static_cast<gssize>(lower.size()));
  std::string path = cache_folder + "/" + hash + ".ico";
  g_free(hash);
  return path;
}

std::string PageIconCacheFolder() { return UserFolder(UserFolderKind::kCache) + "/brenvo/icons"; }

int StartFaviconFetch(WebBrowser* browser, std::uint64_t tag, std::weak_ptr<const void> receiver,
                      PageIconCallback done) {
  if (!browser || tag == 0 || !done) return kFaviconInvalidArgument;
  const std::string address = browser->LocationURL();
  // A view that has shown nothing yet has no page to look in: asking it would only start its web
  // process for an empty document, ahead of and in the way of the page it is about to load.
  if (address.empty() || g_ascii_strcasecmp(address.c_str(), "about:blank") == 0 ||
      IsFileUrl(address))
    return kFaviconInvalidArgument;
  std::weak_ptr<const void> watch = browser->Watch();
  browser->CallFunction(
      kFindIconScript, {},
      [watch, address, receiver, tag, done](bool ok, const std::string& answer) {
        std::string icon;
        if (ok) {
          const std::size_t line = answer.find('\n');
          const std::string document = line == std::string::npos ? address : answer.substr(0, line);
          const std::string href = line == std::string::npos ? "" : answer.substr(line + 1);
          icon = ResolveFaviconUrl(href, document);
        }
        Submit(icon, watch, true, receiver, tag, done);
      });
  return kFaviconFetchStarted;
}

std::uint64_t FetchPageIcon(const std::string& icon_url, std::weak_ptr<const void> receiver,
                            PageIconCallback done, std::uint64_t tag) {
  return Submit(icon_url, {}, false, std::move(receiver), tag, std::move(done));
}

int RunningPageIconFetches() {
  std::unique_ptr<Fetcher>& fetcher = TheFetcher();
  return fetcher ? fetcher->RunningCount() : 0;
}

int PendingPageIconRequests() { return static_cast<int>(PendingRequests().size()); }

void ShutdownPageIconFetcher() {
  TheFetcher().reset();
  PendingRequests().clear();
  Failures().Clear();
}
