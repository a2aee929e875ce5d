// The local https workspace site that the in-window tests (and the newcomer
// demo) point the shell at. It listens on 127.0.0.1 only; everything a test
// needs to observe comes back through `POST /report` into the log file.

#include <fcntl.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tests/site/builtin_pages.h"
#include "tests/site/site_routes.h"

namespace {

// Lets unique_ptr give back one GObject reference instead of calling delete. unique_ptr skips its
// deleter when it holds null, so g_object_unref is not called on null here.
template <class T>
struct GObjectUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
// Adopts the reference it is given and adds none. Code that only borrows an object, as a request
// handler borrows its message, must call g_object_ref first.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct Options {
  // An int because GLib's G_OPTION_ARG_INT writes straight into it; parse_options checks the range
  // before main casts it to unsigned.
  int port = 47443;
  std::string cert_file;
  std::string key_file;
  std::string pages_dir;  // empty: built-in pages only
  std::string log_file;   // empty: reports are accepted and dropped
  // Keyed by the exact request path without its query; the value is the delay in milliseconds.
  std::map<std::string, unsigned> delays;
};

// Answers every request on the main loop's thread, so its state needs no locks. libsoup and the
// pending timers hold it by raw pointer, so it must outlive the server; main declares it first for
// that reason.
class Site {
 public:
  explicit Site(Options options) : options_(std::move(options)) {}
  ~Site() {
    if (log_fd_ >= 0) close(log_fd_);
  }

  // Without a log file this succeeds and leaves log_fd_ at -1, which record_report takes as the
  // sign to drop reports. O_APPEND keeps what an existing log already holds.
  zm::Result<void> open_log() {
    if (options_.log_file.empty()) return zm::success();
    log_fd_ = open(options_.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd_ < 0) return zm::Error{"cannot open " + options_.log_file + ": " + std::strerror(errno)};
    return zm::success();
  }

  // Static because libsoup takes a plain C callback; `self` is the Site pointer that main
  // registers with the handler.
  static void on_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                         gpointer self) {
    static_cast<Site*>(self)->route(msg, path);
  }

 private:
  // One request for which the site waits before answering. It holds its own
  // reference on the message because libsoup lets go of a paused message when
  // the client disconnects; whichever of the timer and the disconnect comes
  // first cancels the other and frees the record.
  struct DelayedAnswer {
    Site* site;
    GObjectPtr<SoupServerMessage> msg;
    // An owned copy, because the path view that route gets is not good beyond the request
    // callback.
    std::string page;
    // Both ids are filled in after the record exists, since each registration needs its address.
    // Neither callback can run in between: both come from the loop this code is running on.
    guint timer = 0;
    gulong disconnect_handler = 0;
  };

  // Tries the fixed routes first, then the --slow rules, then the pages. A delay rule or a page
  // file for one of the fixed paths is therefore never reached.
  void route(SoupServerMessage* msg, std::string_view path) {
    // Set before any branch so that errors and redirects carry it too. Without it a browser could
    // show a page again from its cache and the request would never arrive here.
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control",
                                 "no-store");
    const char* method = soup_server_message_get_method(msg);
    const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
    // The query is null when the address has none, and a string_view must not be built from null.
    std::string_view raw_query = query ? query : "";

    if (path == "/report") {
      if (std::strcmp(method, "POST") != 0) return answer_text(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "POST only\n");
      return record_report(msg);
    }
    // /report, the one path that takes POST, is already dealt with, so from here on only reading
    // requests pass.
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
      return answer_text(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "GET only\n");
    }
    if (path == "/set-cookie") {
      // The header is added only once the query has parsed, so a refused request sets no cookie.
      auto header = zm::site::set_cookie_header(raw_query);
      if (!header) return answer_text(msg, SOUP_STATUS_BAD_REQUEST, header.error().message + "\n");
      soup_message_headers_append(soup_server_message_get_response_headers(msg), "Set-Cookie",
                                  header.value().c_str());
      return answer_text(msg, SOUP_STATUS_OK, "cookie set\n");
    }
    if (path == "/slow") {
      auto slow = zm::site::parse_slow_query(raw_query);
      if (!slow) return answer_text(msg, SOUP_STATUS_BAD_REQUEST, slow.error().message + "\n");
      // The page is later answered by answer_page and not by route, so naming a fixed route such
      // as /status here looks for a page of that name instead of running the route.
      return answer_later(msg, std::move(slow.value().page), slow.value().delay_ms);
    }
    if (path == "/status") {
      auto status = zm::site::parse_status_query(raw_query);
      if (!status) return answer_text(msg, SOUP_STATUS_BAD_REQUEST, status.error().message + "\n");
      // Answers with the requested status and an empty body.
      soup_server_message_set_status(msg, status.value(), nullptr);
      soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, "", 0);
      return;
    }
    if (path == "/download") {
      auto download = zm::site::parse_download_query(raw_query);
      if (!download) return answer_text(msg, SOUP_STATUS_BAD_REQUEST, download.error().message + "\n");
      return answer_download(msg, download.value());
    }
    if (path == "/") {
      soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, "/dashboard");
      return;
    }
    if (path == "/redir") {
      // An open redirect, as sites have them (a sign-in's "next" address):
      // to wherever ?to= says.
      g_autoptr(GHashTable) fields = soup_form_decode(std::string(raw_query).c_str());
      // The value is already percent-decoded, so ?to=%2Fapp gives /app. It belongs to `fields` and
      // is valid only until this block is left.
      const char* to = static_cast<const char*>(g_hash_table_lookup(fields, "to"));
      if (!to) return answer_text(msg, SOUP_STATUS_BAD_REQUEST, "no ?to=\n");
      soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, to);
      return;
    }
    // The match is exact: a rule for /dashboard does not hold back /dashboard/. A rule of 0 ms
    // answers at once.
    if (auto rule = options_.delays.find(std::string(path)); rule != options_.delays.end()) {
      return answer_later(msg, std::string(path), rule->second);
    }
    answer_page(msg, path);
  }

  // A page from the pages directory wins over a built-in one of the same path,
  // so a test can replace even the dashboard with its own fixture.
  void answer_page(SoupServerMessage* msg, std::string_view path) {
    if (!options_.pages_dir.empty()) {
      // The first candidate that is a regular file and can be read wins. One that fails either
      // test is passed over, and when none is left the built-in page gets its turn.
      for (const std::string& candidate : zm::site::page_candidates(path)) {
        g_autofree char* file = g_build_filename(options_.pages_dir.c_str(), candidate.c_str(), nullptr);
        if (!g_file_test(file, G_FILE_TEST_IS_REGULAR)) continue;
        g_autofree char* contents = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(file, &contents, &length, nullptr)) continue;
        soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
        // The type follows the file that was found, not the path that was asked for. The copy into
        // a string supplies the terminating null the C call needs.
        std::string type(zm::site::content_type_for(candidate));
        // Copied, because `contents` is freed as soon as this loop body is left, before libsoup
        // writes the response.
        soup_server_message_set_response(msg, type.c_str(), SOUP_MEMORY_COPY, contents, length);
        return;
      }
    }
    if (auto page = zm::site::builtin_page(path)) {
      std::string type(page->content_type);
      soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
      // SOUP_MEMORY_STATIC keeps only the pointer. The body must therefore live in storage that
      // lasts as long as the response; `page` itself ends with this block.
      soup_server_message_set_response(msg, type.c_str(), SOUP_MEMORY_STATIC, page->body.data(),
                                       page->body.size());
      return;
    }
    answer_text(msg, SOUP_STATUS_NOT_FOUND, "no such page\n");
  }

  // Holds the request back without blocking the loop, so other requests (the
  // reports of a page that is already showing, for one) keep being answered.
  void answer_later(SoupServerMessage* msg, std::string page, unsigned delay_ms) {
    if (delay_ms == 0) return answer_page(msg, page);
    // From here the record belongs to the two callbacks together: whichever runs first wraps it in
    // a unique_ptr and must disarm the other.
    auto* delayed = new DelayedAnswer{this, GObjectPtr<SoupServerMessage>(SOUP_SERVER_MESSAGE(g_object_ref(msg))),
                                      std::move(page)};
    // An unpaused message would be sent as soon as the handler returns, before it has an answer.
    soup_server_message_pause(msg);
    delayed->timer = g_timeout_add(delay_ms, on_delay_over, delayed);
    delayed->disconnect_handler =
        g_signal_connect(msg, "disconnected", G_CALLBACK(on_delayed_disconnected), delayed);
  }

  // Runs when the delay is over and the client is still there. The message stays paused while
  // answer_page fills it in, and unpausing then sends the finished answer.
  static gboolean on_delay_over(gpointer data) {
    std::unique_ptr<DelayedAnswer> delayed(static_cast<DelayedAnswer*>(data));
    // Must come before the record is freed, or a later disconnect would call the handler with a
    // dangling pointer.
    g_signal_handler_disconnect(delayed->msg.get(), delayed->disconnect_handler);
    delayed->site->answer_page(delayed->msg.get(), delayed->page);
    soup_server_message_unpause(delayed->msg.get());
    // Returning this removes the timer, so g_source_remove is not needed on this path.
    return G_SOURCE_REMOVE;
  }

  // The client left before the delay was over. Removing the timer keeps on_delay_over from running
  // on the freed record; dropping the record then releases its reference on the message.
  static void on_delayed_disconnected(SoupServerMessage*, gpointer data) {
    std::unique_ptr<DelayedAnswer> delayed(static_cast<DelayedAnswer*>(data));
    g_source_remove(delayed->timer);
    g_signal_handler_disconnect(delayed->msg.get(), delayed->disconnect_handler);
  }

  void record_report(SoupServerMessage* msg) {
    g_autoptr(GBytes) body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    // Stays empty when the request has no Cookie header, so report_line can tell that case from a
    // header that is there.
    std::optional<std::string> cookie;
    if (const char* header = soup_message_headers_get_list(soup_server_message_get_request_headers(msg), "Cookie")) {
      cookie = header;
    }
    if (log_fd_ >= 0) {
      // One write per line on an O_APPEND descriptor: a reader polling the log
      // sees whole lines or nothing of a line, never a torn one in the middle.
      std::string line = zm::site::report_line(std::string_view(data ? data : "", size), cookie);
      // A short write counts as a failure too. It is only printed; the page that reported still
      // gets its 204, as it does when no log is open.
      if (write(log_fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        g_printerr("zelvo-test-site: writing %s failed: %s\n", options_.log_file.c_str(), std::strerror(errno));
      }
    }
    soup_server_message_set_status(msg, SOUP_STATUS_NO_CONTENT, nullptr);
  }

  // A file to save rather than show, with the test's suggested name. The body
  // is a repeating alphabet so a test can check what arrived byte for byte.
  // Sent in chunks with pauses between, it stays in progress long enough for a
  // test to act on it; a client that goes away ends the sending.
  struct TrickledDownload {
    GObjectPtr<SoupServerMessage> msg;
    std::string body;
    // Bytes already handed to libsoup; grows from 0 to body.size() and never beyond.
    size_t sent = 0;
    // Bytes per timer tick, at least 1 once answer_download has set it, so each tick moves on
    // until the body is used up.
    size_t chunk = 0;
    guint timer = 0;
    gulong disconnect_handler = 0;
  };

  static void answer_download(SoupServerMessage* msg, const zm::site::DownloadRequest& download) {
    std::string body(download.bytes, '\0');
    // Byte i depends only on its position: 0 is 'a', 25 is 'z', 26 is 'a' again and 30 is 'e'.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(headers, "Content-Disposition", download.content_disposition.c_str());
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    // One chunk or none means no trickle: the whole body goes out as an ordinary response, with no
    // timer and no record.
    if (download.chunks <= 1) {
      soup_server_message_set_response(msg, "application/octet-stream", SOUP_MEMORY_COPY, body.data(), body.size());
      return;
    }
    soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
    // Announced up front because the body is appended piece by piece; the client then knows the
    // full size while the download is still running.
    soup_message_headers_set_content_length(headers, static_cast<goffset>(body.size()));
    auto* trickle = new TrickledDownload{GObjectPtr<SoupServerMessage>(SOUP_SERVER_MESSAGE(g_object_ref(msg))),
                                         std::move(body)};
    // Rounds up so the body fits in the requested number of ticks: 10 bytes in 3 chunks gives (10
    // + 2) / 3 = 4, sent as 4, 4 and 2. The minimum of 1 covers an empty body, which is finished
    // in the first tick.
    trickle->chunk = std::max<size_t>(1, (trickle->body.size() + download.chunks - 1) / download.chunks);
    trickle->disconnect_handler = g_signal_connect(msg, "disconnected", G_CALLBACK(on_trickle_disconnected), trickle);
    // Nothing is sent before the first tick, so the headers also wait for one chunk delay.
    soup_server_message_pause(msg);
    trickle->timer = g_timeout_add(download.chunk_delay_ms, on_trickle, trickle);
  }

  // Appends one chunk per tick and keeps the same timer until the body is used up. The last chunk
  // is whatever remains, which may be shorter.
  static gboolean on_trickle(gpointer data) {
    auto* trickle = static_cast<TrickledDownload*>(data);
    SoupMessageBody* out = soup_server_message_get_response_body(trickle->msg.get());
    const size_t size = std::min(trickle->chunk, trickle->body.size() - trickle->sent);
    // Copied, because the last tick frees the record while libsoup may still have to write the
    // data.
    soup_message_body_append(out, SOUP_MEMORY_COPY, trickle->body.data() + trickle->sent, size);
    trickle->sent += size;
    const bool done = trickle->sent >= trickle->body.size();
    // Tells libsoup that no more body follows, so it can finish the response instead of waiting
    // for another chunk.
    if (done) soup_message_body_complete(out);
    // libsoup pauses the message by itself whenever it has written all the
    // body there is so far.
    soup_server_message_unpause(trickle->msg.get());
    if (!done) return G_SOURCE_CONTINUE;
    // The same order as in on_delay_over: the handler goes before the record its data points to.
    g_signal_handler_disconnect(trickle->msg.get(), trickle->disconnect_handler);
    delete trickle;
    return G_SOURCE_REMOVE;
  }

  // Stops the timer before the record is freed, so no further tick can touch it.
  static void on_trickle_disconnected(SoupServerMessage*, gpointer data) {
    std::unique_ptr<TrickledDownload> trickle(static_cast<TrickledDownload*>(data));
    g_source_remove(trickle->timer);
    g_signal_handler_disconnect(trickle->msg.get(), trickle->disconnect_handler);
  }

  // The text is copied because callers pass temporaries that end with the call.
  static void answer_text(SoupServerMessage* msg, guint status, const std::string& text) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
  }

  Options options_;
  // -1 means that no log is open.
  int log_fd_ = -1;
};

// Takes argc and argv by reference because GLib removes the options it recognises from them;
// whatever is left after the program name is an unexpected argument.
zm::Result<Options> parse_options(int& argc, char**& argv) {
  Options options;
  // GLib allocates these strings and leaves them null when the option is absent. They are copied
  // into Options below and freed on every return.
  g_autofree char* cert = nullptr;
  g_autofree char* key = nullptr;
  g_autofree char* pages = nullptr;
  g_autofree char* log = nullptr;
  g_auto(GStrv) slow = nullptr;
  GOptionEntry entries[] = {
      {"port", 0, 0, G_OPTION_ARG_INT, &options.port, "TCP port on 127.0.0.1 (0: any free port)", "N"},
      {"cert", 0, 0, G_OPTION_ARG_FILENAME, &cert, "PEM certificate", "FILE"},
      {"key", 0, 0, G_OPTION_ARG_FILENAME, &key, "PEM private key of the certificate", "FILE"},
      {"pages", 0, 0, G_OPTION_ARG_FILENAME, &pages, "Directory whose files override the built-in pages", "DIR"},
      {"log", 0, 0, G_OPTION_ARG_FILENAME, &log, "File that POST /report appends one JSON line to", "FILE"},
      {"slow", 0, 0, G_OPTION_ARG_STRING_ARRAY, &slow, "Hold every request for PATH back MS milliseconds", "PATH=MS"},
      {},
  };
  g_autoptr(GOptionContext) context = g_option_context_new("- local https workspace site for tests and demos");
  g_option_context_add_main_entries(context, entries, nullptr);
  g_autoptr(GError) error = nullptr;
  if (!g_option_context_parse(context, &argc, &argv, &error)) return zm::Error{error->message};
  if (argc > 1) return zm::Error{std::string("unexpected argument: ") + argv[1]};
  if (!cert || !key) return zm::Error{"--cert and --key are required"};
  if (options.port < 0 || options.port > 65535) return zm::Error{"--port out of range"};
  options.cert_file = cert;
  options.key_file = key;
  if (pages) options.pages_dir = pages;
  if (log) options.log_file = log;
  // `slow` is null without any --slow, and otherwise a null-terminated array in command-line
  // order. When a path is given twice, the later delay replaces the earlier one.
  for (char** rule = slow; rule && *rule; ++rule) {
    auto parsed = zm::site::parse_delay_rule(*rule);
    if (!parsed) return zm::Error{"--slow: " + parsed.error().message};
    options.delays[parsed.value().path] = parsed.value().delay_ms;
  }
  return options;
}

// Asks the socket for its real port, which is the only way to learn it when --port 0 let the
// system choose.
zm::Result<unsigned> bound_port(SoupServer* server) {
  GSList* listeners = soup_server_get_listeners(server);
  // Only the list cells are ours to free; the sockets in them belong to the server.
  std::unique_ptr<GSList, decltype(&g_slist_free)> owned(listeners, g_slist_free);
  if (!listeners) return zm::Error{"the server has no listening socket"};
  g_autoptr(GError) error = nullptr;
  g_autoptr(GSocketAddress) address = g_socket_get_local_address(G_SOCKET(listeners->data), &error);
  if (!address) return zm::Error{error->message};
  return g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address));
}

// GLib runs this from the main loop and not inside the signal handler, so ordinary calls are
// allowed. The source is kept because main removes both sources by id after the loop, and an id
// already gone would draw a GLib warning.
gboolean on_stop_signal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;
}

// Startup failures exit with 1, while a bad command line exits with 2 in main.
int fail(const std::string& message) {
  g_printerr("zelvo-test-site: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    g_printerr("zelvo-test-site: %s\n", options.error().message.c_str());
    return 2;
  }
  // Not moved from, because the certificate paths and the port are still read from `options`
  // below.
  Site site(options.value());
  if (auto opened = site.open_log(); !opened) return fail(opened.error().message);

  g_autoptr(GError) error = nullptr;
  GObjectPtr<GTlsCertificate> certificate(
      g_tls_certificate_new_from_files(options.value().cert_file.c_str(), options.value().key_file.c_str(), &error));
  if (!certificate) return fail(std::string("cannot load the certificate: ") + error->message);

  GObjectPtr<SoupServer> server(
      static_cast<SoupServer*>(soup_server_new("tls-certificate", certificate.get(), "server-header",
                                               "zelvo-test-site", nullptr)));
  // A null path registers the handler for every path, which leaves all routing to Site::route.
  soup_server_add_handler(server.get(), nullptr, Site::on_request, &site, nullptr);

  GObjectPtr<GSocketAddress> address(
      g_inet_socket_address_new_from_string("127.0.0.1", static_cast<guint>(options.value().port)));
  if (!soup_server_listen(server.get(), address.get(), SOUP_SERVER_LISTEN_HTTPS, &error)) {
    return fail("cannot listen on 127.0.0.1:" + std::to_string(options.value().port) + ": " + error->message);
  }
  auto port = bound_port(server.get());
  if (!port) return fail(port.error().message);

  g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
  guint term = g_unix_signal_add(SIGTERM, on_stop_signal, loop);
  guint interrupt = g_unix_signal_add(SIGINT, on_stop_signal, loop);

  // The harness waits for this exact line before it starts the shell.
  std::printf("listening on https://127.0.0.1:%u\n", port.value());
  // When stdout is a pipe it is fully buffered, and the line would otherwise sit in the buffer
  // while the loop runs.
  std::fflush(stdout);

  g_main_loop_run(loop);

  g_source_remove(term);
  g_source_remove(interrupt);
  soup_server_disconnect(server.get());
  return 0;
}
