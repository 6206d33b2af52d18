/*
 * Parses numeric IPv4 and IPv6 addresses with inet_pton and answers questions about them; nothing
 * here resolves names. parse_ipv4 and parse_ipv6 reject empty or overlong text before copying it,
 * and every public function builds on them.
 */
#include "web/listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace cw::web {

namespace {

std::optional<in6_addr> parse_ipv6(std::string_view text)
{
    // Brackets are stripped only as a matching pair, so "[::1]" parses as "::1" and "[::1" fails.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    in6_addr address {};
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN || inet_pton(AF_INET6, std::string(text).c_str(), &address) != 1)
        return std::nullopt;
    return address;
}

std::optional<in_addr> parse_ipv4(std::string_view text)
{
    in_addr address {};
    if (text.empty() || text.size() >= INET_ADDRSTRLEN || inet_pton(AF_INET, std::string(text).c_str(), &address) != 1)
        return std::nullopt;
    return address;
}

}

std::optional<std::string> numeric_address(std::string_view text)
{
    char written[INET6_ADDRSTRLEN] = {};
    // IPv4 is tried first, and inet_ntop writes the usual form, so "[0:0::1]" comes back as "::1".
    if (auto v4 = parse_ipv4(text))
        return std::string(inet_ntop(AF_INET, &*v4, written, sizeof written));
    if (auto v6 = parse_ipv6(text))
        return std::string(inet_ntop(AF_INET6, &*v6, written, sizeof written));
    return std::nullopt;
}

bool is_ipv6_address(std::string_view address)
{
    return parse_ipv6(address).has_value();
}

bool is_loopback_address(std::string_view address)
{
    if (auto v4 = parse_ipv4(address))
        return (ntohl(v4->s_addr) >> 24) == 127;
    if (auto v6 = parse_ipv6(address)) {
        if (IN6_IS_ADDR_LOOPBACK(&*v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&*v6) && v6->s6_addr[12] == 127;
    }
    return false;
}

bool is_any_address(std::string_view address)
{
    if (auto v4 = parse_ipv4(address))
        return v4->s_addr == htonl(INADDR_ANY);
    if (auto v6 = parse_ipv6(address))
        return IN6_IS_ADDR_UNSPECIFIED(&*v6);
    return false;
}

std::string host_for_url(std::string_view address)
{
    if (is_ipv6_address(address) && !address.starts_with('['))
        return "[" + std::string(address) + "]";
    return std::string(address);
}

std::string_view host_without_port(std::string_view host)
{
    if (host.starts_with('[')) {
        auto end = host.find(']');
        // A host with an opening bracket but no closing one is returned as it came.
        return end == std::string_view::npos ? host : host.substr(1, end - 1);
    }
    auto colon = host.find(':');
    // More than one colon: an IPv6 address without brackets, no port.
    if (colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos)
        return host.substr(0, colon);
    return host;
}

}
