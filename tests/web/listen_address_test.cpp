// The addresses the server may listen on, as the user writes them.

#include "web/listen_address.h"

#include <gtest/gtest.h>

using namespace cw::web;

TEST(ListenAddress, NumericAddressesInTheirUsualForm)
{
    struct Case {
        char const* written;
        std::optional<std::string> address;
        bool loopback;
        bool any;
    } const cases[] = {
        { "127.0.0.1", "127.0.0.1", true, false },
        { "127.0.0.2", "127.0.0.2", true, false },
        { "0.0.0.0", "0.0.0.0", false, true },
        { "192.168.1.20", "192.168.1.20", false, false },
        { "::1", "::1", true, false },
        { "[::1]", "::1", true, false },
        { "0:0:0:0:0:0:0:1", "::1", true, false },
        { "::", "::", false, true },
        { "::ffff:127.0.0.1", "::ffff:127.0.0.1", true, false },
        { "2001:DB8::20", "2001:db8::20", false, false },
        { "my-laptop.local", std::nullopt, false, false },
        { "127.1", std::nullopt, false, false },
        { "", std::nullopt, false, false },
        { "fe80::1%eth0", std::nullopt, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(numeric_address(c.written), c.address);
        EXPECT_EQ(is_loopback_address(c.written), c.loopback);
        EXPECT_EQ(is_any_address(c.written), c.any);
    }
}

// An IPv6 address gets brackets exactly once, an already bracketed one is not wrapped again, and
// IPv4 passes through unchanged.
TEST(ListenAddress, UrlsPutIpv6InBrackets)
{
    EXPECT_EQ(host_for_url("::1"), "[::1]");
    EXPECT_EQ(host_for_url("[::1]"), "[::1]");
    EXPECT_EQ(host_for_url("192.168.1.20"), "192.168.1.20");
}

// A bracketed IPv6 host loses its brackets and any port. A bare "::1" is kept whole rather than
// read as a host "::" with port 1.
TEST(ListenAddress, TheHostOfAHostHeader)
{
    EXPECT_EQ(host_without_port("[::1]:8765"), "::1");
    EXPECT_EQ(host_without_port("[::1]"), "::1");
    EXPECT_EQ(host_without_port("127.0.0.2:8765"), "127.0.0.2");
    EXPECT_EQ(host_without_port("localhost"), "localhost");
    EXPECT_EQ(host_without_port("::1"), "::1");
}
