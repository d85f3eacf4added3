/*
 * Answers requests for the application's scheme from the embedded assets. serve_on registers the
 * scheme with the web context, and its callback on_request hands each request to serve. serve
 * parses the URI and finds the asset. It decompresses the asset on first use and keeps the bytes
 * in served_ by the asset's path. It then finishes the request with a 200 or 404 response whose
 * Content-Security-Policy header comes from the shared policy and the page's script hashes.
 */
#include "shell/gtk/asset_server.hpp"

#include <libsoup/soup.h>

#include "shell/core/assets.hpp"
#include "shell/core/csp.hpp"
#include "shell/core/startup_trace.hpp"

namespace vantoli::shell::gtk {

void AssetServer::serve_on(WebKitWebContext* context) {
  std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &AssetServer::on_request, this,
                                         nullptr);
  // Secure and CORS-enabled so module scripts load; never "local", which breaks them.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void AssetServer::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<AssetServer*>(self)->serve(request);
}

void AssetServer::serve(WebKitURISchemeRequest* request) {
  const EmbeddedAsset* asset = nullptr;
  std::string path;
  if (auto uri = parse_app_uri(webkit_uri_scheme_request_get_uri(request))) {
    path = std::string(asset_path(uri->path));
    asset = find_asset(assets_, path);
  }
  GBytes* body = nullptr;
  if (asset != nullptr) {
    auto cached = served_.find(asset->path);
    if (cached != served_.end()) {
      body = g_bytes_ref(cached->second);
    } else if (auto bytes = decompress(*asset)) {
      // The map keeps the reference g_bytes_new gives; body takes a second one, which the end of
      // serve releases, so the cached bytes outlive this request.
      GBytes* made = g_bytes_new(bytes->data(), bytes->size());
      served_.emplace(std::string(asset->path), made);
      body = g_bytes_ref(made);
    }
  }
  // An unparsable URI, an unknown path and a failed decompression all end here with an empty body,
  // a 404 and a text/plain type.
  bool found = body != nullptr;
  if (!found) {
    body = g_bytes_new(nullptr, 0);
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, found ? 200 : 404, found ? "OK" : "Not Found");
  std::string type(found ? mime_type_for(path) : "text/plain");
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // A 404 gets the policy with no script hashes.
  std::string policy = csp_text(csp_, found ? page_script_hashes(assets_, path)
                                            : std::span<const std::string_view>{});
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  if (tracing()) {
    trace_mark("asset", path + " " + std::to_string(g_bytes_get_size(body)));
  }
  // The response, stream and body references taken above are each released once the request has
  // been finished.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

} // namespace vantoli::shell::gtk
