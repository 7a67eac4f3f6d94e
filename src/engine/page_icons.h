#pragma once

// Page icons: the icon of a loaded page, found from the page's links, fetched over the network
// or taken from the program's icon cache, and handed to the user-interface thread as a 32-pixel
// and a 16-pixel picture.
//
// The icon address is found on the user-interface thread (a script asks the page for its first
// link whose rel holds the word "icon"); one worker thread then looks the address up in the cache
// under $XDG_CACHE_HOME/brenvo/icons/ or downloads it, four at a time at most. An address that gave no
// icon is not fetched again for the rest of the run. A download is refused unless it is http or
// https (every redirect included), answers with a 2xx status, stays within 256 KiB and ends
// within 15 seconds in all; what comes back must decode as a PNG, ICO, GIF, BMP or JPEG picture,
// or it is dropped and nothing is cached. Results reach the user-interface thread by request id
// and are dropped when the page's browser or the receiver is gone by then.

#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class WebBrowser;

// The icons of a page: 32 x 32 and 16 x 16. Both are null when no icon could be had.
struct WebIconPair {
  Glib::RefPtr<Gdk::Pixbuf> large;
  Glib::RefPtr<Gdk::Pixbuf> small;
};

// Results of StartFaviconFetch.
constexpr int kFaviconFetchStarted = 0;
constexpr int kFaviconInvalidArgument = -1;

// The limits of one icon download.
constexpr std::size_t kPageIconMaxBytes = 256 * 1024;
constexpr int kPageIconTimeLimitSeconds = 15;
constexpr int kPageIconCacheHours = 24;
// Icon addresses longer than this are cut.
constexpr std::size_t kPageIconMaxAddress = 2047;
// How many icon addresses that gave no icon are remembered for the rest of the run; they are
// not fetched again until the fetcher is shut down.
constexpr std::size_t kPageIconFailedLookups = 512;

// Called on the user-interface thread with the caller's tag and the icons.
using PageIconCallback = std::function<void(std::uint64_t tag, WebIconPair icons)>;

// Whether the text, in lower case, begins with "http://", "https://", "http:\\" or "https:\\".
bool IsHttpUrl(std::string_view text);
// Whether the text parses as an address of the file service.
bool IsFileUrl(std::string_view text);

// The icon address for the first icon link's `href` of a page at `document_url`
// (empty `href` when the page has none): the site's "/favicon.ico" when there is no link; a
// relative link is resolved against the page's address as the page resolves it. A link that is
// an http or https address already is taken as it is. Otherwise the result is empty when the
// page's address does not parse or is not an http or https address with a host, or when the
// resolved link is not an http or https address: there is nothing to fetch then.
std::string ResolveFaviconUrl(std::string_view href, std::string_view document_url);

// The icon address from what the icon finder's script answers in a page at `page_address`: the
// document's own address and the first icon link's href, on a line each (the href may hold line
// breaks of its own), resolved as ResolveFaviconUrl does. An answer without a line break is taken
// as a page without an icon link at `page_address`.
std::string FaviconUrlFromFinderAnswer(std::string_view answer, std::string_view page_address);

// Decodes the bytes of an icon file as the fetcher decodes what it downloads or finds in its
// cache: a PNG, ICO, GIF, BMP or JPEG picture no larger than 1024 pixels a side gives its
// 32 x 32 and 16 x 16 forms; anything else gives none.
WebIconPair DecodePageIcon(const std::string& bytes);

// The cache file that holds the icon of `icon_url`, under `cache_folder`.
std::string PageIconCachePath(const std::string& cache_folder, std::string_view icon_url);
// The program's icon cache folder, $XDG_CACHE_HOME/brenvo/icons.
std::string PageIconCacheFolder();

// Finds the icon of the page in `browser` and fetches it in the background. Returns
// kFaviconInvalidArgument, with no call of `done`, when the browser is missing, `tag` is 0,
// `done` is empty or the page is "about:blank" or a file; otherwise kFaviconFetchStarted, and
// `done` is called exactly once later on the user-interface thread (with null icons when none
// could be had), unless the browser or `receiver` is gone by then.
int StartFaviconFetch(WebBrowser* browser, std::uint64_t tag, std::weak_ptr<const void> receiver,
                      PageIconCallback done);

// Fetches the icon at `icon_url` (no page involved): `done` is called exactly once later on the
// user-interface thread unless `receiver` is gone by then. Returns the request's id.
std::uint64_t FetchPageIcon(const std::string& icon_url, std::weak_ptr<const void> receiver,
                            PageIconCallback done, std::uint64_t tag = 0);

// The number of fetches that the worker has started and not finished.
int RunningPageIconFetches();
// The number of requests whose answer has been neither delivered nor dropped yet (the
// user-interface thread's view).
int PendingPageIconRequests();

// Stops the worker: running downloads are cancelled, queued ones dropped, and the call returns
// once the worker thread has ended, which is as soon as the cancelled downloads have come back.
// Results not yet delivered are dropped and the failed lookups forgotten. A later fetch starts
// the worker again.
void ShutdownPageIconFetcher();
