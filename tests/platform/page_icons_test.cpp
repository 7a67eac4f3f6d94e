// Page icons: the icon address rules, and fetches from the loopback server through the real
// worker, the real cache folder and the real hand-over to the user-interface thread.

#include "engine/page_icons.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <utime.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/web_browser.h"
#include "support/loopback_server.h"
#include "support/own_process.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::DrainEvents;
using brenvo_test::LoopbackServer;
using brenvo_test::WaitUntil;

// A picture in one of the formats sites use for icons.
std::string EncodedPicture(const char* format, int size, guint32 rgba) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  gdk_pixbuf_fill(pixbuf, rgba);
  gchar* buffer = nullptr;
  gsize length = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, format, nullptr, nullptr);
  g_object_unref(pixbuf);
  std::string bytes(buffer ? buffer : "", length);
  g_free(buffer);
  return bytes;
}

// The colour of the middle of a picture, as 0xRRGGBB.
guint32 MiddleColour(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  const int x = picture->get_width() / 2;
  const int y = picture->get_height() / 2;
  const guint8* p =
      picture->get_pixels() + y * picture->get_rowstride() + x * picture->get_n_channels();
  return (guint32(p[0]) << 16) | (guint32(p[1]) << 8) | p[2];
}

struct Answer {
  int calls = 0;
  WebIconPair icons;
};

// A server on 127.0.0.1 that never says a word: the system takes its connections into the
// listening queue, so a request goes out, and nothing ever reads it or answers.
class SilentServer {
 public:
  SilentServer()
      : socket_(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                             nullptr)) {
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) any_port = g_inet_socket_address_new(loopback, 0);
    if (!socket_ || !g_socket_bind(socket_, any_port, TRUE, nullptr) ||
        !g_socket_listen(socket_, nullptr))
      return;
    g_autoptr(GSocketAddress) bound = g_socket_get_local_address(socket_, nullptr);
    if (bound) port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  }
  ~SilentServer() { g_clear_object(&socket_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  bool Listening() const { return port_ != 0; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  GSocket* socket_;
  unsigned port_ = 0;
};

class PageIconsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Nothing of one test reaches the next.
    ShutdownPageIconFetcher();
  }

  // Fetches `path` of the server and waits for the answer.
  Answer Fetch(const std::string& path) {
    Answer answer;
    FetchPageIcon(server_.Url(path), alive_, [&](std::uint64_t, WebIconPair icons) {
      ++answer.calls;
      answer.icons = std::move(icons);
    });
    EXPECT_TRUE(WaitUntil([&] { return answer.calls > 0; })) << path;
    return answer;
  }

  std::string CacheFileOf(const std::string& path) const {
    return PageIconCachePath(PageIconCacheFolder(), server_.Url(path));
  }

  brenvo_test::TestProfile profile_;
  LoopbackServer server_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

TEST(PageIconAddressTest, IconAddressesAreResolvedAsThePageResolvesThem) {
  struct Case {
    const char* href;
    const char* page;
    const char* expected;
  };
  const Case cases[] = {
      // No icon link: the site's favicon.ico at the root of the host, whatever the folder.
      {"", "http://example.com/sub/dir/page.html", "http://example.com/favicon.ico"},
      // A relative link on an https page on another port: beside the page, on the same port.
      {"img/icon.png", "https://example.com:8443/a/b.html",
       "https://example.com:8443/a/img/icon.png"},
      {"../i.ico", "http://example.org/x/y/z.html", "http://example.org/x/i.ico"},
      {"/static/i.ico", "http://example.org/x/y", "http://example.org/static/i.ico"},
      // A link without a scheme takes the page's.
      {"//cdn.example.net/i.ico", "https://example.org/", "https://cdn.example.net/i.ico"},
      {"HTTPS://Example.org/I.ico", "http://other.org/", "HTTPS://Example.org/I.ico"},
      {"http:\\\\host\\i.ico", "http://other.org/", "http:\\\\host\\i.ico"},
      {"", "http://[::1]:8080/p", "http://[::1]:8080/favicon.ico"},
      // Pages of other services, and links to them, give nothing to fetch.
      {"/favicon.ico", "ftp://files.example.org/pub/", ""},
      {"file:///etc/passwd", "http://example.org/", ""},
      {"javascript:alert(1)", "http://example.org/", ""},
      // A web address without a host names no server to ask.
      {"https:/x.ico", "https://example.org/", ""},
      {"favicon.ico", "about:blank", ""},
      {"/favicon.ico", "about:blank", ""},
      // A page address that does not parse gives nothing to resolve against, with a link or
      // without one.
      {"i.ico", "::not an address", ""},
      {"", "::not an address", ""},
      // A link that is a web address already needs no page to resolve against.
      {"https://example.org/i.ico", "::not an address", "https://example.org/i.ico"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveFaviconUrl(c.href, c.page), c.expected) << c.href << " on " << c.page;
  }
}

TEST(PageIconAddressTest, WebAndFileAddressesAreToldApart) {
  struct Case {
    const char* text;
    bool http;
    bool file;
  };
  const Case cases[] = {
      {"http://a.org/", true, false},      {"HTTPS://a.org/", true, false},
      {"http:\\\\a.org\\", true, false},   {"https:\\\\a.org", true, false},
      {"http:/a.org", false, false},       {"ftp://a.org/", false, false},
      {"file:///tmp/x.html", false, true}, {"FILE:///tmp/x.html", false, true},
      {"/tmp/x.html", false, false},       {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHttpUrl(c.text), c.http) << c.text;
    EXPECT_EQ(IsFileUrl(c.text), c.file) << c.text;
  }
}

TEST_F(PageIconsTest, IconsInEachFormatArriveInBothSizesAndAreCached) {
  struct Case {
    const char* path;
    const char* format;
    guint32 colour;
  };
  const Case cases[] = {
      {"/red.png", "png", 0xff0000ff},
      {"/green.ico", "ico", 0x00ff00ff},
      {"/blue.bmp", "bmp", 0x0000ffff},
  };
  for (const Case& c : cases) {
    server_.AddPage(c.path, EncodedPicture(c.format, 48, c.colour), "image/x-icon");
    Answer answer = Fetch(c.path);
    EXPECT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.icons.large && answer.icons.small) << c.path;
    EXPECT_EQ(answer.icons.large->get_width(), 32);
    EXPECT_EQ(answer.icons.small->get_width(), 16);
    EXPECT_EQ(MiddleColour(answer.icons.small), c.colour >> 8) << c.path;
    EXPECT_TRUE(g_file_test(CacheFileOf(c.path).c_str(), G_FILE_TEST_IS_REGULAR)) << c.path;
  }
}

// Puts a little-endian 32-bit number in place of the four bytes at `at`.
std::string WithNumber(std::string bytes, std::size_t at, guint32 value) {
  std::string number;
  for (int i = 0; i < 4; ++i) number += static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes.replace(at, number.size(), number);
}

// A GIF picture of a 1 x 1 screen whose one frame, `width` x `height` pixels at the top
// `top`, is black, after the blocks `before` (extensions or other frames).
std::string GifPicture(guint16 width, guint16 height, guint16 top = 0,
                       const std::string& before = "") {
  auto u16 = [](guint16 value) {
    return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
  };
  const std::string screen = std::string("GIF89a") + u16(1) + u16(1) +
                             std::string("\x80\0\0\xff\xff\xff\0\0\0", 9);
  const std::string frame = "," + u16(0) + u16(top) + u16(width) + u16(height) +
                            std::string("\0\x02\x02\x44\x01\0", 6);
  return screen + before + frame + ";";
}

// An ICO file of the pictures given, in that order, each `size` pixels a side: the bitmap of a
// single-picture ICO file (what follows its directory) or a PNG file.
struct IcoPicture {
  int size;
  std::string bytes;
};
std::string IcoFile(const std::vector<IcoPicture>& pictures) {
  std::string directory = std::string("\0\0\1\0\0\0", 6);
  directory[4] = static_cast<char>(pictures.size());
  std::string data;
  for (const IcoPicture& picture : pictures) {
    const char side = static_cast<char>(picture.size & 0xff);
    std::string entry =
        std::string{side, side} + std::string("\0\0\1\0\x20\0", 6) + std::string(8, '\0');
    entry = WithNumber(entry, 8, static_cast<guint32>(picture.bytes.size()));
    directory +=
        WithNumber(entry, 12, static_cast<guint32>(6 + 16 * pictures.size() + data.size()));
    data += picture.bytes;
  }
  return directory + data;
}

// The ICO file of 97 bytes whose third picture starts inside the directory, where the bytes
// the reader takes for its header name a colour table of 251658240 entries.
std::string IcoPictureInItsDirectory() {
  g_autofree guchar* bytes = nullptr;
  gsize length = 0;
  bytes = g_base64_decode(
      "AAABAAMAEBAAAAAAAAAAAAAAIAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADzAAAAAAAPAAAAAAAAAAAAAAAAHwAAAA"
      "AAAAAAAAAAAAAAAAAAAA8AAAAAAAAAAAAAAAAfAA==",
      &length);
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// A GIF file of 42 bytes whose first frame is 320 pixels wide and none high.
std::string GifOfAnEmptyFrame() {
  return std::string(
      "GIF89a\x01\x00\x25\x01\x00\x00\x00\x2c\x00\x2c\x24\x23\x40\x01\x00\x00\x80\x00\x00"
      "\xff\x23\x34\x00\x00\x00\x2c\xf8\x2c\x24\x23\x40\x01\x00\x00\xff\x47",
      42);
}

// A GIF file of a 1 x 1 screen whose first 4096 bytes end inside an extension whose label is 0
// (its pieces zeros), and whose bytes from there on are `after`. A reader that stopped there and
// read the next byte as the extension's label again would take the bytes after it for blocks.
std::string GifOfAnUnlabelledExtensionOverAPieceEdge(const std::string& after) {
  const std::string screen("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0", 19);
  std::string extension("!\0", 2);
  for (int i = 0; i < 15; ++i) extension += '\xff' + std::string(255, '\0');
  extension += '\xea' + std::string(234, '\0');
  return screen + extension + after;
}

TEST(PageIconDecodeTest, HeadersThatNameMoreThanTheBytesHoldGiveNoIcon) {
  const std::string bmp = EncodedPicture("bmp", 16, 0x0000ffff);
  const std::string ico = EncodedPicture("ico", 16, 0x00ff00ff);
  const std::string png = EncodedPicture("png", 16, 0xff0000ff);
  // The bitmaps of two icons of one picture each, and the ICO of both.
  const std::string bitmap16 = ico.substr(22);
  const std::string bitmap32 = EncodedPicture("ico", 32, 0x00ff00ff).substr(22);
  const std::string two_sizes = IcoFile({{16, bitmap16}, {32, bitmap32}});
  // A frame's timing, an extension whose pieces hold what looks like a frame of any size.
  const std::string timing("!\xf9\x04\0\0\0\0\0", 8);
  const std::string comment = std::string("!\xfe\x0b,\0\0\0\0\xff\xff\xff\xff\0\0\0", 15);
  // A frame's timing that has the frame's area restored after it.
  const std::string restore("!\xf9\x04\x0c\0\0\0\0", 8);
  // An application block whose first piece is empty, which the reader takes as a piece of its
  // own, and whose next piece holds what looks like a comment block that swallows what follows.
  const std::string application("!\xff\0\x03!\xfe\x0b\0", 8);
  // A piece of one byte, the end of an extension, then a frame of no size, which the reader
  // would find if it were given the file in pieces of 4096 bytes.
  const std::string piece_then_frame_of_no_size(
      "\x01\0" ",\0\0\0\0\0\0\0\0\0" "\x02\x02\x44\x01\0" ";", 18);
  struct Case {
    const char* name;
    std::string bytes;
    bool decodes;
  };
  const Case cases[] = {
      {"bmp", bmp, true},
      {"ico", ico, true},
      {"png", png, true},
      // A BMP picture header that claims gigabytes, which the reader would allocate at once.
      {"bmp header length", WithNumber(bmp, 14, 0xe7e7e7e7), false},
      // An ICO directory entry whose picture lies, or ends, beyond the file.
      {"ico picture start", WithNumber(ico, 6 + 12, 0x7fffffff), false},
      {"ico picture length", WithNumber(ico, 6 + 8, 0xfffffff0), false},
      {"ico without pictures", ico.substr(0, 4) + std::string("\0\0", 2), false},
      // Icons of several sizes, and a PNG picture beside a bitmap, which the reader passes
      // over for the bitmap.
      {"ico of two sizes", two_sizes, true},
      {"ico with a PNG picture",
       IcoFile({{32, EncodedPicture("png", 32, 0xff0000ff)}, {16, bitmap16}}), true},
      // A picture that starts in the directory, or in another picture, or names a colour
      // table longer than itself: the reader would take the bytes there for a header.
      {"ico picture in the directory", WithNumber(ico, 6 + 12, 6), false},
      {"ico picture in another", WithNumber(two_sizes, 6 + 16 + 12, 6 + 32 + 8), false},
      {"ico pictures that share their bytes", WithNumber(two_sizes, 6 + 16 + 12, 6 + 32), false},
      {"ico picture shorter than its header", WithNumber(ico, 6 + 8, 39), false},
      {"ico colour table", WithNumber(ico, 22 + 32, 0x0f000000), false},
      {"ico third picture in the directory", IcoPictureInItsDirectory(), false},
      // A PNG that names a picture of 100000 x 100000 pixels is refused before it is made.
      {"png size", WithNumber(WithNumber(png, 16, 0xa0860100), 20, 0xa0860100), false},
      {"gif", GifPicture(1, 1), true},
      {"gif frame as large as a picture may be", GifPicture(1024, 1024), true},
      {"gif frame after extensions", GifPicture(1, 1, 0, timing + comment), true},
      // The screen is small; its one frame is not, and costs its reader seconds to fill.
      {"gif frame size", GifPicture(14406, 24889, 18759), false},
      {"gif frame width", GifPicture(1025, 1), false},
      {"gif frame height", GifPicture(1, 1025), false},
      // A frame without pixels, which the reader would ask the toolkit to make.
      {"gif frame without rows", GifPicture(1, 0), false},
      {"gif frame without columns", GifPicture(0, 1), false},
      {"gif frame of 320 x 0 at the end of a screen", GifOfAnEmptyFrame(), false},
      // A frame whose area is restored after it is copied from the screen first: it must lie
      // on the screen. Any other frame may go beyond it, as sloppy icons' frames do.
      {"gif frame on its screen to be restored", GifPicture(1, 1, 0, restore), true},
      {"gif frame beyond its screen to be restored", GifPicture(2, 1, 0, restore), false},
      {"gif frame below its screen to be restored", GifPicture(1, 1, 1, restore), false},
      {"gif frame beyond its screen to be restored after an application block",
       GifPicture(2, 1, 0, restore + application), false},
      {"gif frame after an application block", GifPicture(1, 1, 0, restore + application), true},
      {"gif frame beyond its screen", GifPicture(2, 1), true},
      {"gif large frame after a timing", GifPicture(2000, 2000, 0, timing), false},
      {"gif large second frame", GifPicture(2000, 2000, 0, GifPicture(1, 1).substr(19, 15)), false},
      {"gif frame of no size inside an unlabelled extension",
       GifOfAnUnlabelledExtensionOverAPieceEdge(piece_then_frame_of_no_size), false},
  };
  for (const Case& c : cases) {
    const WebIconPair icons = DecodePageIcon(c.bytes);
    EXPECT_EQ(bool(icons.large), c.decodes) << c.name;
    EXPECT_EQ(bool(icons.small), c.decodes) << c.name;
  }
}

// The address space of this process, now and at its largest so far, in KiB, as the system
// counts it.
struct AddressSpace {
  long now_kib = -1;
  long peak_kib = -1;
};
AddressSpace ProcessAddressSpace() {
  AddressSpace space;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) space.now_kib = std::stol(line.substr(7));
    if (line.rfind("VmPeak:", 0) == 0) space.peak_kib = std::stol(line.substr(7));
  }
  return space;
}

// An ICO whose picture header names a colour table of about a gigabyte, from a picture in the
// directory or from one of its own, is refused before its reader reserves the memory for it.
// The largest address space a process has had cannot be set back, so each icon is decoded in a
// process of its own, where the reservation would show as a peak that far above what the
// process had before.
TEST(PageIconDecodeTest, AnIcoThatNamesAHugeHeaderIsRefusedBeforeItsReaderAllocates) {
  const std::map<std::string, std::string> icons = {
      {"picture in the directory", IcoPictureInItsDirectory()},
      {"colour table", WithNumber(EncodedPicture("ico", 16, 0x00ff00ff), 22 + 32, 0x0f000000)},
  };
  const std::string part = brenvo_test::OwnProcessPart();
  if (part.empty()) {
    for (const auto& icon : icons) brenvo_test::RunPartInItsOwnProcess(icon.first);
    return;
  }
  // Far less than the gigabyte, far more than the threads of the process take meanwhile.
  constexpr long kAllowanceKib = 512 * 1024;
  const AddressSpace before = ProcessAddressSpace();
  ASSERT_GT(before.now_kib, 0);
  ASSERT_LT(before.peak_kib - before.now_kib, kAllowanceKib)
      << "the process had much more address space before; its peak could hide the decoding";
  EXPECT_FALSE(DecodePageIcon(icons.at(part)).small);
  const AddressSpace after = ProcessAddressSpace();
  EXPECT_LT(after.peak_kib - before.now_kib, kAllowanceKib)
      << "decoding the icon reserved " << (after.peak_kib - before.now_kib) / 1024 << " MiB";
}

// An icon address longer than 2047 bytes is fetched as its first 2047 bytes; one of 2047 bytes
// is fetched whole.
TEST_F(PageIconsTest, AnIconAddressIsCutTo2047Bytes) {
  const std::string picture = EncodedPicture("png", 16, 0xff0000ff);
  const std::string origin = server_.Url("");
  ASSERT_LT(origin.size() + 1, 2047u);
  // The path of an address of exactly 2047 bytes.
  const std::string whole = "/" + std::string(2047 - origin.size() - 1, 'a');
  ASSERT_EQ(server_.Url(whole).size(), 2047u);
  server_.AddPage(whole, picture, "image/png");
  struct Case {
    const char* what;
    std::string beyond;  // what the address has after its first 2047 bytes
  };
  const Case cases[] = {
      {"2047 bytes", ""}, {"2048 bytes", "b"}, {"4096 bytes", std::string(2049, 'c')}};
  int hits = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer answer;
    FetchPageIcon(server_.Url(whole + c.beyond), alive_, [&](std::uint64_t, WebIconPair icons) {
      ++answer.calls;
      answer.icons = std::move(icons);
    });
    ASSERT_TRUE(WaitUntil([&] { return answer.calls > 0; }));
    EXPECT_TRUE(answer.icons.small) << "the cut address serves the icon";
    EXPECT_EQ(server_.HitCount(whole), ++hits);
    // Cached by the cut address; removed, so that the next case downloads it again.
    ASSERT_EQ(g_remove(CacheFileOf(whole).c_str()), 0);
  }
}

TEST_F(PageIconsTest, ACachedIconIsUsedUntilItIsADayOld) {
  server_.AddPage("/i.png", EncodedPicture("png", 16, 0xff0000ff), "image/png");
  ASSERT_TRUE(Fetch("/i.png").icons.small);
  ASSERT_EQ(server_.HitCount("/i.png"), 1);

  // The second fetch comes from the cache, without a download.
  Answer cached = Fetch("/i.png");
  ASSERT_TRUE(cached.icons.small);
  EXPECT_EQ(server_.HitCount("/i.png"), 1);
  // The address is compared without regard to case.
  Answer upper = Fetch("/I.PNG");
  EXPECT_TRUE(upper.icons.small);
  EXPECT_EQ(server_.HitCount("/I.PNG"), 0);

  // A day later the entry has expired: the icon is fetched again, and a new picture replaces it.
  const std::string file = CacheFileOf("/i.png");
  struct utimbuf old_times;
  old_times.actime = old_times.modtime = time(nullptr) - kPageIconCacheHours * 3600 - 60;
  ASSERT_EQ(utime(file.c_str(), &old_times), 0);
  server_.AddPage("/i.png", EncodedPicture("png", 16, 0x00ff00ff), "image/png");
  Answer fresh = Fetch("/i.png");
  EXPECT_EQ(server_.HitCount("/i.png"), 2);
  ASSERT_TRUE(fresh.icons.small);
  EXPECT_EQ(MiddleColour(fresh.icons.small), 0x00ff00u);
}

TEST_F(PageIconsTest, ExpiredIconsAndLeftoverFilesAreClearedWhenTheWorkerStarts) {
  const std::string folder = PageIconCacheFolder();
  ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  struct Case {
    const char* name;
    long age_seconds;
    bool kept;
  };
  const Case cases[] = {
      {"expired.ico", kPageIconCacheHours * 3600L + 60, false},
      {"fresh.ico", 60, true},
      {"dated-ahead.ico", -3600, false},
      {"fresh.ico.Xy12Ab", 60, true},  // a write that may still be going on
      {"left.ico.Qw34Er", 2 * 3600, false},
  };
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name;
    ASSERT_TRUE(g_file_set_contents(path.c_str(), "x", 1, nullptr));
    struct utimbuf times;
    times.actime = times.modtime = time(nullptr) - c.age_seconds;
    ASSERT_EQ(utime(path.c_str(), &times), 0);
  }
  server_.AddPage("/i.png", EncodedPicture("png", 16, 0xff0000ff), "image/png");
  ASSERT_TRUE(Fetch("/i.png").icons.small);
  auto exists = [&](const Case& c) {
    return g_file_test((folder + "/" + c.name).c_str(), G_FILE_TEST_EXISTS);
  };
  ASSERT_TRUE(WaitUntil([&] {
    for (const Case& c : cases) {
      if (!c.kept && exists(c)) return false;
    }
    return true;
  }));
  for (const Case& c : cases) EXPECT_EQ(exists(c), c.kept) << c.name;
}

TEST_F(PageIconsTest, HostileIconAddressesLeaveNoIconNoCacheFileAndNoBusyWorker) {
  // A local picture that a redirect points at: the fetch must not read it.
  const std::string local = profile_.root() + "/local.png";
  const std::string picture = EncodedPicture("png", 16, 0xff0000ff);
  ASSERT_TRUE(g_file_set_contents(local.c_str(), picture.data(), picture.size(), nullptr));
  gchar* local_uri = g_filename_to_uri(local.c_str(), nullptr, nullptr);
  server_.AddRedirect("/to-file", local_uri);
  g_free(local_uri);
  server_.AddRedirect("/to-ftp", "ftp://127.0.0.1/i.png");
  // Ten megabytes that begin like a picture, announced and unannounced.
  std::string huge = picture + std::string(10 * 1024 * 1024, 'x');
  server_.AddPage("/huge", huge, "image/png");
  server_.AddChunkedPage("/huge-chunked", huge, "image/png");
  server_.AddTrickle("/trickle", "image/png");
  // Error answers are no icons, even when their body is a picture.
  server_.AddPageWithStatus("/gone.png", 404, picture, "image/png");
  server_.AddPageWithStatus("/failed.png", 500, picture, "image/png");
  // A missing icon answers with the server's HTML page; other pages are no pictures at all.
  server_.AddPage("/page.html", "<html><body>not an icon</body></html>");
  server_.AddPage("/svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml");
  server_.AddPage("/cut.png", picture.substr(0, picture.size() / 2), "image/png");

  const char* paths[] = {"/to-file", "/to-ftp",   "/huge",      "/huge-chunked",
                         "/trickle", "/missing",  "/page.html", "/svg",
                         "/cut.png", "/gone.png", "/failed.png"};
  std::map<std::string, Answer> answers;
  // A server that takes the request and never answers it is given up at the time limit too.
  SilentServer silent;
  ASSERT_TRUE(silent.Listening());
  Answer& unanswered = answers["silent"];
  FetchPageIcon(silent.Url("/favicon.ico"), alive_, [&](std::uint64_t, WebIconPair icons) {
    ++unanswered.calls;
    unanswered.icons = std::move(icons);
  });
  // All at once: the fetches run side by side, so the time limit is the longest wait.
  for (const char* path : paths) {
    Answer* answer = &answers[path];
    FetchPageIcon(server_.Url(path), alive_, [answer](std::uint64_t, WebIconPair icons) {
      ++answer->calls;
      answer->icons = std::move(icons);
    });
  }
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& [path, answer] : answers) {
      if (answer.calls == 0) return false;
    }
    return true;
  }));
  EXPECT_EQ(unanswered.calls, 1);
  EXPECT_FALSE(unanswered.icons.large || unanswered.icons.small);
  for (const char* path : paths) {
    EXPECT_EQ(answers[path].calls, 1) << path;
    EXPECT_FALSE(answers[path].icons.large || answers[path].icons.small) << path;
    EXPECT_FALSE(g_file_test(CacheFileOf(path).c_str(), G_FILE_TEST_EXISTS)) << path;
  }
  EXPECT_EQ(RunningPageIconFetches(), 0);
  EXPECT_EQ(PendingPageIconRequests(), 0);
  // The trickling connection was given up, not left open.
  EXPECT_TRUE(WaitUntil([&] { return server_.OpenTrickles() == 0; }));
  // Nothing else was written to the cache folder either.
  GDir* folder = g_dir_open(PageIconCacheFolder().c_str(), 0, nullptr);
  if (folder) {
    EXPECT_EQ(g_dir_read_name(folder), nullptr);
    g_dir_close(folder);
  }
}

TEST_F(PageIconsTest, ARedirectToAnotherWebAddressIsFollowed) {
  server_.AddPage("/real.png", EncodedPicture("png", 16, 0xff0000ff), "image/png");
  server_.AddRedirect("/moved", server_.Url("/real.png"));
  Answer answer = Fetch("/moved");
  EXPECT_TRUE(answer.icons.small);
  EXPECT_EQ(server_.HitCount("/real.png"), 1);
}

TEST_F(PageIconsTest, EveryRequestIsAnsweredOnceAndAGoneReceiverHearsNothing) {
  server_.AddPage("/i.png", EncodedPicture("png", 16, 0xff0000ff), "image/png");
  std::map<std::uint64_t, int> calls;
  std::map<std::uint64_t, bool> with_icon;
  // Fetchable, cached meanwhile, and not fetchable at all: one answer each.
  const std::string addresses[] = {server_.Url("/i.png"), "", "ftp://127.0.0.1/i.png",
                                   "file:///etc/hostname", server_.Url("/none")};
  std::uint64_t tag = 0;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& address : addresses) {
      ++tag;
      FetchPageIcon(
          address, alive_,
          [&](std::uint64_t answered, WebIconPair icons) {
            ++calls[answered];
            with_icon[answered] = static_cast<bool>(icons.small);
          },
          tag);
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return PendingPageIconRequests() == 0; }));
  DrainEvents();
  ASSERT_EQ(calls.size(), tag);
  for (const auto& [answered, count] : calls) {
    EXPECT_EQ(count, 1) << answered;
    EXPECT_EQ(with_icon[answered], (answered - 1) % 5 == 0) << answered;
  }

  // A receiver that is gone by the time the icon arrives is not called.
  auto receiver = std::make_shared<int>(0);
  bool called = false;
  FetchPageIcon(server_.Url("/i.png"), receiver,
                [&](std::uint64_t, WebIconPair) { called = true; });
  receiver.reset();
  ASSERT_TRUE(WaitUntil([&] { return PendingPageIconRequests() == 0; }));
  EXPECT_FALSE(called);
}

TEST_F(PageIconsTest, ShutdownEndsARunningDownloadAndTheWorkerStartsAgainLater) {
  server_.AddTrickle("/trickle", "image/png");
  bool called = false;
  FetchPageIcon(server_.Url("/trickle"), alive_,
                [&](std::uint64_t, WebIconPair) { called = true; });
  ASSERT_TRUE(WaitUntil([&] { return server_.OpenTrickles() == 1; }));
  ASSERT_EQ(RunningPageIconFetches(), 1);
  // Returns only once the worker has ended; a worker stuck in the download would hang here.
  ShutdownPageIconFetcher();
  EXPECT_EQ(RunningPageIconFetches(), 0);
  EXPECT_EQ(PendingPageIconRequests(), 0);
  EXPECT_TRUE(WaitUntil([&] { return server_.OpenTrickles() == 0; }));
  EXPECT_FALSE(called);

  server_.AddPage("/i.png", EncodedPicture("png", 16, 0xff0000ff), "image/png");
  EXPECT_TRUE(Fetch("/i.png").icons.small);
}

// Fetches beyond the four that run at once wait their turn. Shutting down with all of them under
// way (a request that nobody answers, answers being read, and the waiting ones) ends every one
// and returns; the waiting requests are never sent and nobody hears of any of them.
TEST_F(PageIconsTest, AtMostFourFetchesRunAndShutdownEndsRunningAndWaitingOnes) {
  SilentServer silent;
  ASSERT_TRUE(silent.Listening());
  const char* trickles[] = {"/t0", "/t1", "/t2", "/t3", "/t4"};
  for (const char* path : trickles) server_.AddTrickle(path, "image/png");
  int calls = 0;
  auto count = [&](std::uint64_t, WebIconPair) { ++calls; };
  FetchPageIcon(silent.Url("/favicon.ico"), alive_, count);
  for (const char* path : trickles) FetchPageIcon(server_.Url(path), alive_, count);
  // The silent request and three of the trickles, which all go to one server, run; the two
  // other trickles wait.
  ASSERT_TRUE(WaitUntil([&] { return server_.OpenTrickles() == 3; }));
  EXPECT_EQ(RunningPageIconFetches(), 4);
  ShutdownPageIconFetcher();
  EXPECT_EQ(RunningPageIconFetches(), 0);
  EXPECT_EQ(PendingPageIconRequests(), 0);
  EXPECT_TRUE(WaitUntil([&] { return server_.OpenTrickles() == 0; }));
  DrainEvents();
  int asked = 0;
  for (const char* path : trickles) asked += server_.HitCount(path);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(calls, 0);
}

// The page's own icon link, found in the page by the real engine.
class PageIconPageTest : public PageIconsTest {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    browser_ = WebBrowser::Create();
    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), browser_->widget());
    gtk_widget_show_all(window_);
    browser_->SetEvents(&events_);
  }
  void TearDown() override {
    browser_.reset();
    if (window_) gtk_widget_destroy(window_);
    PageIconsTest::TearDown();
  }

  bool Load(const std::string& address) {
    const int before = events_.completes;
    browser_->Navigate2(address);
    return WaitUntil([&] { return events_.completes > before; });
  }

  struct Events : WebBrowserEvents {
    int completes = 0;
    void OnDocumentComplete(const std::string&) override { ++completes; }
  };
  Events events_;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<WebBrowser> browser_;
};

TEST_F(PageIconPageTest, TheFirstLinkWhoseRelHoldsIconIsFetched) {
  server_.AddPage("/green.png", EncodedPicture("png", 16, 0x00ff00ff), "image/png");
  server_.AddPage("/red.png", EncodedPicture("png", 16, 0xff0000ff), "image/png");
  // A rel whose words, in any case, hold "icon" counts ("shortcut icon" among them); a word
  // that only contains it does not; the first such link with an address wins.
  server_.AddPage("/page.html",
                  "<html><head>"
                  "<link rel='apple-touch-icon' href='" +
                      server_.Url("/red.png") +
                      "'>"
                      "<link rel='Icon' href=''>"
                      "<link rel='alternate\n ICON' href='" +
                      server_.Url("/green.png") + "'><link rel='shortcut icon' href='" +
                      server_.Url("/red.png") + "'></head><body>page</body></html>");
  ASSERT_TRUE(Load(server_.Url("/page.html")));
  Answer answer;
  ASSERT_EQ(StartFaviconFetch(browser_.get(), 7, alive_,
                              [&](std::uint64_t tag, WebIconPair icons) {
                                EXPECT_EQ(tag, 7u);
                                ++answer.calls;
                                answer.icons = std::move(icons);
                              }),
            kFaviconFetchStarted);
  ASSERT_TRUE(WaitUntil([&] { return answer.calls > 0; }));
  ASSERT_TRUE(answer.icons.small);
  EXPECT_EQ(MiddleColour(answer.icons.small), 0x00ff00u);
  EXPECT_EQ(server_.HitCount("/red.png"), 0);
}

TEST_F(PageIconPageTest, EmptyBlankAndFilePagesStartNothingAndAPageWithoutAnIconAnswersOnce) {
  auto ignore = [](std::uint64_t, WebIconPair) { ADD_FAILURE() << "no answer expected"; };
  EXPECT_EQ(StartFaviconFetch(nullptr, 1, alive_, ignore), kFaviconInvalidArgument);
  EXPECT_EQ(StartFaviconFetch(browser_.get(), 1, alive_, ignore), kFaviconInvalidArgument)
      << "a view that has loaded nothing yet";
  ASSERT_TRUE(Load("about:blank"));
  EXPECT_EQ(StartFaviconFetch(browser_.get(), 1, alive_, ignore), kFaviconInvalidArgument);
  const std::string file = profile_.root() + "/page.html";
  ASSERT_TRUE(
      g_file_set_contents(file.c_str(), "<link rel='shortcut icon' href='i.png'>", -1, nullptr));
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(StartFaviconFetch(browser_.get(), 1, alive_, ignore), kFaviconInvalidArgument);

  // The page's site has no icon where the rules look (the root of the host on the standard
  // port): one answer without icons.
  server_.AddPage("/plain.html", "<html><body>no icon</body></html>");
  ASSERT_TRUE(Load(server_.Url("/plain.html")));
  EXPECT_EQ(StartFaviconFetch(browser_.get(), 0, alive_, ignore), kFaviconInvalidArgument);
  int calls = 0;
  bool icon = true;
  ASSERT_EQ(StartFaviconFetch(browser_.get(), 2, alive_,
                              [&](std::uint64_t, WebIconPair icons) {
                                ++calls;
                                icon = static_cast<bool>(icons.small);
                              }),
            kFaviconFetchStarted);
  ASSERT_TRUE(WaitUntil([&] { return calls > 0 && PendingPageIconRequests() == 0; }));
  DrainEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(icon);
}

}  // namespace
