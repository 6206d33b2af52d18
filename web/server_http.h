#pragma once

// What the server's parts share: writing a whole HTTP response, and the
// name of the token's cookie.

#include <string>

struct mg_connection;

namespace cw::web {

inline constexpr char token_cookie[] = "cuewright_token";

// Writes a whole response and closes the exchange. (civetweb's own
// response-header helpers are avoided: in the packaged version they fail
// after a request body was read.)
void respond(mg_connection*, int status, std::string const& content_type, std::string const& body,
    std::string const& extra_headers = {}, bool with_body = true);

}
