#include "shell/app_origin/app_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <utility>

#include "base/main_thread.h"
#include "base/task_pool.h"

namespace zm {

namespace {

constexpr char kSchemeInstalledKey[] = "zelvo-app-scheme-installed";
constexpr char kOpaqueOrigin[] = "null";

void finish(WebKitURISchemeRequest* request, SchemeResponse&& answer) {
  // The body moves into the GBytes, which frees it whenever the engine is
  // done reading the stream.
  auto* body = new std::string(std::move(answer.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);

  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // No page of another origin may frame the local app origin's documents.
  // The engine (2.50) does not hold a custom scheme's documents to this, so
  // the bridge judging every frame within its window's top-level address is
  // what stops such a frame; the header states the rule for any engine that
  // does. Sent with every answer, whatever the source's own headers say (a
  // second policy can only narrow the first).
  soup_message_headers_append(headers, "Content-Security-Policy", "frame-ancestors 'self'");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership

  webkit_uri_scheme_request_finish_with_response(request, response);
}

// What a context's handler serves and for whom; lives as long as the context.
struct Served {
  const AssetSource* source;
  OriginOf origin_of;
};

// Runs on the main thread for every request any view of the context makes to
// the app origin. The URI comes from the untrusted web process; it is only
// ever handed to the source, which must treat it as untrusted.
void handle_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* served = static_cast<const Served*>(user_data);
  const AssetSource* source = served->source;

  // The view is the engine's, not the page's claim, so the origin of its
  // window is the one to send. A view of no known window gets "null".
  std::string origin = kOpaqueOrigin;
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    if (served->origin_of) origin = served->origin_of(view);
  }

  // The request stays alive until it is finished. The reference taken here
  // travels as a plain pointer and is adopted only by the main-loop closure,
  // so however the task pool and the main loop copy or drop their closures,
  // the request is released on the main thread and never on a worker. Should
  // the main loop end before the answer runs, the reference goes with the
  // process.
  auto* pending = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
  task_pool::spawn([source, pending, uri = std::string(webkit_uri_scheme_request_get_uri(request)),
                    window_origin = std::move(origin)] {
    SchemeResponse answer = source->respond(uri, window_origin);
    main_thread::post(
        [pending, answer = std::move(answer)]() mutable {
          g_autoptr(WebKitURISchemeRequest) request = pending;
          finish(request, std::move(answer));
        },
        G_PRIORITY_DEFAULT_IDLE);
  });
}

}  // namespace

void register_app_scheme(WebKitWebView* web_view, const AssetSource& source, OriginOf origin_of) {
  const std::string scheme(source.scheme());
  WebKitWebContext* context = webkit_web_view_get_context(web_view);

  // Secure first, so the scheme is never usable as an insecure origin, even
  // for a moment.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme.c_str());

  if (g_object_get_data(G_OBJECT(context), kSchemeInstalledKey) == nullptr) {
    // The context owns the record and frees it with itself; the source it
    // points to is the caller's, which outlives the context.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), handle_request,
                                           new Served{&source, std::move(origin_of)},
                                           [](gpointer data) { delete static_cast<Served*>(data); });
    g_object_set_data(G_OBJECT(context), kSchemeInstalledKey, GINT_TO_POINTER(1));
  }
}

}  // namespace zm
