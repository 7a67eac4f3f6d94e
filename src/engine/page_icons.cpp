#include "engine/page_icons.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <glibmm/main.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/web_browser.h"
#include "engine/web_engine.h"
#include "platform/file_io.h"
#include "platform/main_loop.h"

namespace {

// How many fetches run at once; the others wait their turn, and their time limit starts when
// they run. A page-heavy Library loads many pages at once, and a hundred connections opened
// together would slow each of them down.
constexpr std::size_t kMaxRunning = 4;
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

// The address parsed, or null when it does not parse.
GUri* ParseUri(std::string_view text) {
  const std::string copy(text);
  return g_uri_parse(copy.c_str(), G_URI_FLAGS_ENCODED, nullptr);
}

std::string SchemeOf(GUri* uri) { return Lower(g_uri_get_scheme(uri)); }

std::string HostOf(GUri* uri) {
  const char* host = g_uri_get_host(uri);
  return host ? host : "";
}

// Icons come over http and https only. Their callers also want a host: GLib accepts
// "http:favicon.ico" as an address with a path alone, which would never find the site's icon.
bool IsWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// ---------------------------------------------------------------------------------------------
// Decoding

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
// before they look at the picture, stay within the bytes there are, and whether every frame of
// a GIF file has pixels and stays within the size a picture may have. A picture whose header
// names gigabytes would otherwise cost that much memory, or time, before it fails.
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
    // and where it starts. The reader takes everything from the start of the file to the end
    // of the picture header and colour table of the picture it chooses into one buffer, sized
    // by what that header says, before the picture's size is known: each picture must lie
    // after the directory, apart from the others, and hold the header and colour table it
    // names. A picture in another format (a PNG) starts with bytes of its own that the reader
    // takes for a compressed picture, which it passes over.
    constexpr std::size_t kPictureHeader = 40;
    const std::size_t count = bytes.size() >= 6 ? u16(4) : 0;
    const std::size_t directory_end = 6 + 16 * count;
    if (count == 0 || directory_end > bytes.size()) return false;
    std::vector<std::pair<std::size_t, std::size_t>> pictures;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t entry = 6 + 16 * i;
      const std::size_t length = u32(entry + 8);
      const std::size_t start = u32(entry + 12);
      if (start < directory_end || start > bytes.size() || length > bytes.size() - start ||
          length < kPictureHeader)
        return false;
      if (u32(start + 16) == 0) {
        // The colour table's length in entries of 4 bytes; none means as many as the depth
        // allows for a depth of 8 bits or fewer.
        const std::size_t bits = u16(start + 14);
        std::size_t colours = u32(start + 32);
        if (colours == 0) colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
        if (colours > (length - kPictureHeader) / 4) return false;
      }
      pictures.emplace_back(start, length);
    }
    std::sort(pictures.begin(), pictures.end());
    for (std::size_t i = 1; i < pictures.size(); ++i) {
      if (pictures[i].first - pictures[i - 1].first < pictures[i - 1].second) return false;
    }
  }
  if (std::strcmp(format, "gif") == 0) {
    // The loader is told the size of a GIF's screen only, but each frame names a size of its
    // own, which its reader allocates and fills however small the screen is. The blocks are
    // walked as the reader walks them: a byte that starts no block is passed over, an extension
    // and a frame's picture are runs of counted pieces that end with an empty one.
    auto skip_pieces = [&](std::size_t at) {
      while (at < bytes.size() && bytes[at] != 0) at += 1 + static_cast<unsigned char>(bytes[at]);
      return at + 1;
    };
    auto colour_table = [&](std::size_t flags_at) -> std::size_t {
      const auto flags = static_cast<unsigned char>(bytes[flags_at]);
      return (flags & 0x80) ? 3u << ((flags & 0x07) + 1) : 0;
    };
    if (bytes.size() < 13) return true;
    const std::size_t screen_width = u16(6);
    const std::size_t screen_height = u16(8);
    // What becomes of a frame's area after the frame, as the last frame control block before it
    // says; 3 is "restored as it was before the frame".
    unsigned disposal = 0;
    std::size_t at = 13 + colour_table(10);
    while (at < bytes.size()) {
      const char block = bytes[at];
      if (block == ';') break;
      if (block == '!') {
        std::size_t pieces = at + 2;
        const auto label = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
        if ((label == 0xf9 || label == 0xff) && pieces < bytes.size()) {
          // The reader takes the first piece of a frame control block and of an application
          // block whole, even an empty one, before it passes over the pieces up to an empty
          // one. A control block's empty first piece leaves it with whatever its buffer held.
          const std::size_t first = static_cast<unsigned char>(bytes[pieces]);
          if (label == 0xf9) {
            disposal = first > 0 && pieces + 1 < bytes.size()
                           ? (static_cast<unsigned char>(bytes[pieces + 1]) >> 2) & 0x07
                           : 3;
          }
          pieces += 1 + first;
        }
        at = skip_pieces(pieces);
      } else if (block == ',') {
        if (bytes.size() - at < 10) break;
        const std::size_t bound = kMaxDecodedSide;
        const std::size_t width = u16(at + 5);
        const std::size_t height = u16(at + 7);
        // A frame without pixels makes the reader ask the toolkit for a picture of no size.
        if (width == 0 || height == 0 || width > bound || height > bound) return false;
        // The area of a frame that is to be restored is copied from the screen first, which the
        // reader asks of the toolkit without looking whether the area lies on the screen.
        if (disposal == 3 &&
            (u16(at + 1) + width > screen_width || u16(at + 3) + height > screen_height))
          return false;
        at = skip_pieces(at + 10 + colour_table(at + 9) + 1);
      } else {
        ++at;
      }
    }
  }
  return true;
}

struct LoaderState {
  bool too_large = false;
};

// The picture's 32 x 32 and 16 x 16 forms. The worker thread decodes, and its pictures are handed
// to the user-interface thread whole: nothing changes them after this.
WebIconPair DecodeIcon(const std::string& bytes) {
  const char* format = SniffIconFormat(bytes);
  if (!format || !SizeFieldsFit(bytes, format)) return {};
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type(format, nullptr);
  if (!loader) return {};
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
  // its header has been read. A GIF file goes in whole: its reader, stopped at the end of a
  // piece inside an extension whose label is 0, reads the label again where it goes on, and so
  // finds blocks at other places than SizeFieldsFit walked (a frame of no size among them). Its
  // frames' sizes have been checked already, and it names the size of its screen in its first
  // bytes.
  const std::size_t piece = std::strcmp(format, "gif") == 0 ? bytes.size() : 4096;
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size() && !state.too_large; at += piece) {
    const std::size_t length = std::min(piece, bytes.size() - at);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), length,
                                 nullptr);
  }
  g_autoptr(GError) error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  g_signal_handlers_disconnect_matched(loader, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &state);
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
  if (!ok || !closed || state.too_large || !picture) return {};
  WebIconPair icons;
  icons.large = Glib::wrap(gdk_pixbuf_scale_simple(picture, 32, 32, GDK_INTERP_BILINEAR));
  icons.small = Glib::wrap(gdk_pixbuf_scale_simple(picture, 16, 16, GDK_INTERP_BILINEAR));
  if (!icons.large || !icons.small) return {};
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
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
  std::string bytes(contents, length);
  if (bytes.size() > kPageIconMaxBytes) return std::nullopt;
  return bytes;
}

void StoreCachedIcon(const std::string& path, const std::string& bytes) {
  g_autofree gchar* folder = g_path_get_dirname(path.c_str());
  if (g_mkdir_with_parents(folder, 0700) != 0) return;
  // GLib writes a file of its own name beside the target and renames it over the target once
  // it is complete, so a reader never sees half an icon and two fetches of one address do not
  // mix their bytes.
  g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
}

// Removes the icons that have expired and files that a write left behind, so that the folder
// does not keep the icon of every site ever visited.
void PruneCache(const std::string& folder) {
  g_autoptr(GDir) dir = g_dir_open(folder.c_str(), 0, nullptr);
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
}

// ---------------------------------------------------------------------------------------------
// Requests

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
  std::string fetched;  // The address the worker was asked for; empty when none was.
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

void Deliver(std::uint64_t id, const WebIconPair& icons) {
  auto& pending = PendingRequests();
  auto found = pending.find(id);
  if (found == pending.end()) return;
  Pending request = std::move(found->second);
  pending.erase(found);
  if (!request.fetched.empty() && !icons.small) Failures().Add(request.fetched);
  if (request.receiver.expired()) return;
  if (request.has_browser && request.browser.expired()) return;
  if (request.done) request.done(request.tag, icons);
}

void PostResult(std::uint64_t id, WebIconPair icons) {
  InvokeOnUiThread(Deliveries().Watch(), [id, icons] { Deliver(id, icons); });
}

// ---------------------------------------------------------------------------------------------
// The worker

class Fetcher;

// One fetch on the worker thread: the address asked at this step (it moves on with each
// redirect), the answer read so far and what ends the fetch early. Its owner is the fetcher's
// table of running fetches; the asynchronous steps get its address and find it alive, since a
// fetch leaves the table only when its last step has come back.
struct IconDownload {
  IconDownload(Fetcher* owner, Job what)
      : fetcher(owner), job(std::move(what)), current(job.address) {}
  ~IconDownload() {
    if (time_limit) {
      g_source_destroy(time_limit);
      g_source_unref(time_limit);
    }
    g_clear_object(&body);
    g_clear_object(&cancellable);
  }
  IconDownload(const IconDownload&) = delete;
  IconDownload& operator=(const IconDownload&) = delete;

  Fetcher* fetcher;
  Job job;
  std::string current;
  int redirects = 0;
  // Where the answer being read sends the fetch next; empty when it is the icon itself.
  std::string redirect;
  std::string bytes;
  std::array<char, 16 * 1024> buffer{};
  GInputStream* body = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  GSource* time_limit = nullptr;
};

// The fetches run on one thread of their own, each as a chain of asynchronous steps of the
// network library on the thread's own main context, so a hundred Page-Tabs loading at once cost
// a hundred small records, not a hundred threads. The user-interface thread hands jobs over as
// calls attached to that context; results go back through InvokeOnUiThread.
class Fetcher {
 public:
  explicit Fetcher(std::string cache_folder)
      : context_(Glib::MainContext::create()),
        thread_([this, folder = std::move(cache_folder)] { Run(folder); }) {}

  // Cancels every running fetch, drops the queued ones and waits for the thread: a cancelled
  // step comes back at the next turn of the worker's loop, so this takes no longer than that.
  ~Fetcher() {
    Post([this] { Stop(); });
    thread_.join();
  }

  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;

  void Add(Job job) {
    Post([this, job = std::move(job)]() mutable {
      if (stopping_) return;
      queue_.push_back(std::move(job));
      StartMore();
    });
  }

  int RunningCount() const { return running_.load(); }

 private:
  // Runs `call` on the worker thread. A source of its own is attached to the worker's context,
  // not g_main_context_invoke, which would run the call on the calling thread whenever the
  // worker happens to be between two turns of its loop.
  void Post(std::function<void()> call) {
    g_autoptr(GSource) source = g_idle_source_new();
    // Above the idle priority, so that a steady stream of network events cannot hold back new
    // jobs or the stop; sources of one priority run in the order they were attached.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(call)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context_->gobj());
  }

  void Run(const std::string& cache_folder) {
    GMainContext* context = context_->gobj();
    // The network library runs its steps on the context that is the thread's default when they
    // start.
    g_main_context_push_thread_default(context);
    // Each start of the worker first clears out what has expired.
    PruneCache(cache_folder);
    {
      // The session opens at most as many connections as fetches run, all to one server if
      // they go there, so that a running fetch never waits for another's connection while its
      // time runs. The session's own time limit ends a single step that hears nothing.
      g_autoptr(SoupSession) session = soup_session_new_with_options(
          "max-conns", static_cast<int>(kMaxRunning), "max-conns-per-host",
          static_cast<int>(kMaxRunning), "timeout", static_cast<guint>(kPageIconTimeLimitSeconds),
          "user-agent", "Brenvo", nullptr);
      session_ = session;
      while (!stopping_ || !downloads_.empty()) g_main_context_iteration(context, TRUE);
      session_ = nullptr;
      soup_session_abort(session);
    }
    // What the session still had under way on the context (closing its connections) ends now,
    // so that nothing of it outlives the thread.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
  }

  void Stop() {
    stopping_ = true;
    queue_.clear();
    // A cancelled step may come back at once, from inside the cancel, and leave the table.
    std::vector<std::uint64_t> running;
    for (const auto& [id, download] : downloads_) running.push_back(id);
    for (std::uint64_t id : running) {
      auto found = downloads_.find(id);
      if (found != downloads_.end()) g_cancellable_cancel(found->second->cancellable);
    }
  }

  // Starts queued jobs while fewer than kMaxRunning run. A job whose icon is in the cache ends
  // here at once; every other one goes on in the network library's callbacks, each of which
  // calls this again once its step is done.
  void StartMore() {
    while (!stopping_ && !queue_.empty() && downloads_.size() < kMaxRunning) {
      Job job = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      if (!job.cache_path.empty()) {
        if (std::optional<std::string> cached = ReadCachedIcon(job.cache_path)) {
          WebIconPair icons = DecodeIcon(*cached);
          if (icons.small) {
            --running_;
            PostResult(job.id, std::move(icons));
            continue;
          }
          g_unlink(job.cache_path.c_str());
        }
      }
      auto download = std::make_unique<IconDownload>(this, std::move(job));
      IconDownload* fetch = download.get();
      downloads_.emplace(fetch->job.id, std::move(download));
      // The time limit covers the whole fetch, redirects included: a server that trickles its
      // answer keeps each single read short, so the session's own limit would never end it.
      fetch->time_limit = g_timeout_source_new(kPageIconTimeLimitSeconds * 1000);
      g_source_set_callback(
          fetch->time_limit,
          [](gpointer data) -> gboolean {
            g_cancellable_cancel(static_cast<IconDownload*>(data)->cancellable);
            return G_SOURCE_REMOVE;
          },
          fetch, nullptr);
      g_source_attach(fetch->time_limit, context_->gobj());
      Send(fetch);
    }
  }

  // Asks for the fetch's current address. Redirects are followed here, not by the session, so
  // that each target is checked: a redirect to a file or to any other service than http and
  // https is refused.
  void Send(IconDownload* fetch) {
    g_autoptr(GUri) uri = ParseUri(fetch->current);
    if (!uri || !IsWebScheme(SchemeOf(uri)) || HostOf(uri).empty()) return Finish(fetch, {});
    g_autoptr(SoupMessage) message = soup_message_new_from_uri("GET", uri);
    if (!message) return Finish(fetch, {});
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    soup_session_send_async(
        session_, message, G_PRIORITY_DEFAULT, fetch->cancellable,
        [](GObject* session, GAsyncResult* result, gpointer data) {
          auto* fetch = static_cast<IconDownload*>(data);
          Fetcher* fetcher = fetch->fetcher;
          fetcher->Answered(fetch, reinterpret_cast<SoupSession*>(session), result);
          fetcher->StartMore();
        },
        fetch);
  }

  // The answer's status and headers are in: a redirect is read to its end and then followed, a
  // success is read as the icon, anything else ends the fetch.
  void Answered(IconDownload* fetch, SoupSession* session, GAsyncResult* result) {
    g_autoptr(GError) error = nullptr;
    fetch->body = soup_session_send_finish(session, result, &error);
    if (!fetch->body) return Finish(fetch, {});
    SoupMessage* message = soup_session_get_async_result_message(session, result);
    const unsigned status = message ? soup_message_get_status(message) : 0;
    SoupMessageHeaders* headers = message ? soup_message_get_response_headers(message) : nullptr;
    fetch->redirect.clear();
    fetch->bytes.clear();
    if (status >= 300 && status < 400) {
      const char* location = headers ? soup_message_headers_get_one(headers, "Location") : nullptr;
      if (!location || !*location) return Finish(fetch, {});
      g_autofree gchar* next =
          g_uri_resolve_relative(fetch->current.c_str(), location, G_URI_FLAGS_ENCODED, nullptr);
      if (!next) return Finish(fetch, {});
      fetch->redirect = next;
    } else if (status < 200 || status >= 300) {
      return Finish(fetch, {});
    } else if (headers &&
               soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
               soup_message_headers_get_content_length(headers) >
                   static_cast<goffset>(kPageIconMaxBytes)) {
      return Finish(fetch, {});
    }
    ReadMore(fetch);
  }

  void ReadMore(IconDownload* fetch) {
    g_input_stream_read_async(
        fetch->body, fetch->buffer.data(), fetch->buffer.size(), G_PRIORITY_DEFAULT,
        fetch->cancellable,
        [](GObject* body, GAsyncResult* result, gpointer data) {
          auto* fetch = static_cast<IconDownload*>(data);
          Fetcher* fetcher = fetch->fetcher;
          fetcher->Received(fetch, G_INPUT_STREAM(body), result);
          fetcher->StartMore();
        },
        fetch);
  }

  void Received(IconDownload* fetch, GInputStream* body, GAsyncResult* result) {
    g_autoptr(GError) error = nullptr;
    const gssize got = g_input_stream_read_finish(body, result, &error);
    if (got < 0) return Finish(fetch, {});
    if (got > 0) {
      if (fetch->bytes.size() + static_cast<std::size_t>(got) > kPageIconMaxBytes)
        return Finish(fetch, {});
      fetch->bytes.append(fetch->buffer.data(), static_cast<std::size_t>(got));
      return ReadMore(fetch);
    }
    // The whole answer is in, and its connection free for the next request.
    g_clear_object(&fetch->body);
    if (g_cancellable_is_cancelled(fetch->cancellable)) return Finish(fetch, {});
    if (!fetch->redirect.empty()) {
      if (++fetch->redirects > kMaxRedirects) return Finish(fetch, {});
      fetch->current = std::move(fetch->redirect);
      fetch->redirect.clear();
      return Send(fetch);
    }
    WebIconPair icons = DecodeIcon(fetch->bytes);
    if (icons.small && !fetch->job.cache_path.empty())
      StoreCachedIcon(fetch->job.cache_path, fetch->bytes);
    Finish(fetch, std::move(icons));
  }

  // Ends the fetch and hands its result to the user-interface thread; while the worker stops,
  // nobody waits for it any more.
  void Finish(IconDownload* fetch, WebIconPair icons) {
    auto found = downloads_.find(fetch->job.id);
    std::unique_ptr<IconDownload> done = std::move(found->second);
    downloads_.erase(found);
    // An answer given up before its end is cancelled, so that the session drops its connection
    // rather than reading the rest of it.
    if (done->body) g_cancellable_cancel(done->cancellable);
    const std::uint64_t id = done->job.id;
    done.reset();
    --running_;
    if (!stopping_) PostResult(id, std::move(icons));
  }

  Glib::RefPtr<Glib::MainContext> context_;
  // What follows belongs to the worker thread, except running_, which the user-interface thread
  // reads.
  SoupSession* session_ = nullptr;
  std::deque<Job> queue_;
  std::map<std::uint64_t, std::unique_ptr<IconDownload>> downloads_;
  bool stopping_ = false;
  std::atomic<int> running_{0};
  std::thread thread_;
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
  g_autoptr(GUri) uri = ParseUri(icon);
  if (!uri || !IsWebScheme(SchemeOf(uri)) || HostOf(uri).empty() || Failures().Holds(icon)) {
    // Nothing to fetch, or nothing came of it before: the one answer still comes, later, as
    // for a failed download.
    PostResult(id, {});
    return id;
  }
  PendingRequests()[id].fetched = icon;
  std::unique_ptr<Fetcher>& fetcher = TheFetcher();
  const std::string folder = PageIconCacheFolder();
  if (!fetcher) fetcher = std::make_unique<Fetcher>(folder);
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
  g_autoptr(GUri) uri = ParseUri(text);
  return uri && SchemeOf(uri) == "file";
}

WebIconPair DecodePageIcon(const std::string& bytes) { return DecodeIcon(bytes); }

std::string ResolveFaviconUrl(std::string_view href, std::string_view document_url) {
  // With no icon link the site's own "/favicon.ico" is asked for.
  const std::string address = href.empty() ? std::string("/favicon.ico") : std::string(href);
  if (IsHttpUrl(address)) return address;
  g_autoptr(GUri) page = ParseUri(document_url);
  // A page whose own address does not parse gives no base to resolve the link against, and the
  // link itself is no address that could be fetched.
  if (!page) return std::string();
  // Only a web page's icon can be fetched; a relative link on any other page names nothing.
  if (!IsWebScheme(SchemeOf(page)) || HostOf(page).empty()) return std::string();
  // The link is resolved the way the page itself resolves it: against the page's folder, with
  // the page's scheme and port. Resolving against the host's root or dropping the port would
  // ask another folder or another server for the icon, and a site on a non-standard port would
  // never show its own.
  g_autoptr(GUri) resolved =
      g_uri_parse_relative(page, address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  // A link such as "https:/x" resolves to a web address without a host, which names no server.
  if (!resolved || !IsWebScheme(SchemeOf(resolved)) || HostOf(resolved).empty())
    return std::string();
  g_autofree gchar* text = g_uri_to_string(resolved);
  return text ? text : "";
}

std::string FaviconUrlFromFinderAnswer(std::string_view answer, std::string_view page_address) {
  const std::size_t line = answer.find('\n');
  if (line == std::string_view::npos) return ResolveFaviconUrl({}, page_address);
  return ResolveFaviconUrl(answer.substr(line + 1), answer.substr(0, line));
}

std::string PageIconCachePath(const std::string& cache_folder, std::string_view icon_url) {
  // Addresses are compared without regard to case, so they are hashed in lower case.
  const std::string lower = Lower(icon_url);
  g_autofree gchar* hash = g_compute_checksum_for_string(G_CHECKSUM_SHA256, lower.c_str(),
                                                         static_cast<gssize>(lower.size()));
  return cache_folder + "/" + hash + ".ico";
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
        const std::string icon = ok ? FaviconUrlFromFinderAnswer(answer, address) : "";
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
