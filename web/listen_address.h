#pragma once

// The addresses the server may listen on: numeric IPv4 or IPv6 addresses
// (a name would depend on a resolver, and could name another machine).

#include <optional>
#include <string>
#include <string_view>

namespace cw::web {

// The address in its usual written form ("::1", "127.0.0.2"), or none
// when `text` is not a numeric IPv4 or IPv6 address. IPv6 may be written
// in brackets, as in a URL ("[::1]").
std::optional<std::string> numeric_address(std::string_view text);

bool is_ipv6_address(std::string_view address);
// 127.0.0.0/8 and ::1 (also as an IPv4-mapped address).
bool is_loopback_address(std::string_view address);
// 0.0.0.0 or ::, every address of the machine.
bool is_any_address(std::string_view address);
// The address as it is written in a URL: IPv6 in brackets.
std::string host_for_url(std::string_view address);

// The host part of an HTTP Host header ("[::1]:8765" gives "::1",
// "localhost:8765" gives "localhost").
std::string_view host_without_port(std::string_view host);

}
