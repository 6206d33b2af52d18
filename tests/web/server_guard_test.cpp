// The server against what no page would send: frames too big to hold,
// sockets that never speak, more pages than places, crowds of idle
// connections; and the addresses it listens on.

#include "raw_socket.h"
#include "web/server.h"
#include "web_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <list>

using namespace cw::web;
using namespace cw::web::test;
using namespace std::chrono_literals;

namespace {

class ServerGuardTest : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(folder.path() + "/index.html") << "<p>home</p>"; }

    std::unique_ptr<WebServer> start(WebServer::Options options = {})
    {
        if (options.port == 8765)
            options.port = 0;
        options.static_root = folder.path();
        WebServer::Handlers handlers;
        handlers.message = [this](ClientId, std::string_view text) {
            std::lock_guard lock(mutex);
            messages.emplace_back(text);
            changed.notify_all();
        };
        return std::make_unique<WebServer>(options, handlers);
    }

    bool wait_message(std::string const& text)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, patience, [&] { return std::find(messages.begin(), messages.end(), text) != messages.end(); });
    }

    // Says something and waits until the server has it: the socket has
    // spoken, and holds its place.
    void greet(RawWebSocket& socket, std::string const& text)
    {
        ASSERT_TRUE(socket.send(websocket::text, text));
        ASSERT_TRUE(wait_message(text));
    }

    TemporaryFolder folder;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> messages;
};

// The status of a GET at `address`, naming `host` in its Host header.
int status_of_get(int port, std::string const& address, std::string const& host, std::string const& target = "/")
{
    RawSocket socket(port, address);
    if (!socket.connected())
        return 0;
    socket.write("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    auto head = socket.read_head();
    return head && head->size() > 12 ? std::stoi(head->substr(9, 3)) : 0;
}

bool ipv6_loopback_available()
{
    int fd = socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    bool usable = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return usable;
}

}

TEST_F(ServerGuardTest, AFrameTooBigIsRefusedFromItsHeaderBeforeItsPayload)
{
    WebServer::Options options;
    options.max_message_bytes = 4096;
    auto server = start(options);
    struct Case {
        char const* name;
        // Frames sent whole before the one that announces too much.
        std::vector<std::pair<std::uint8_t, std::string>> before;
        std::uint8_t opcode;
        bool final;
        std::uint64_t announced;
    } const cases[] = {
        { "one frame of 100 MB", {}, websocket::text, true, 100'000'000 },
        { "one byte over", {}, websocket::text, true, 4097 },
        { "binary too", {}, websocket::binary, true, 4097 },
        { "the fragments together", { { websocket::text, std::string(3000, 'a') } }, websocket::continuation, true, 1097 },
        { "a length no machine holds", {}, websocket::text, false, ~std::uint64_t { 0 } >> 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RawWebSocket socket(server->port());
        ASSERT_TRUE(socket.open()) << socket.head();
        for (auto const& [opcode, payload] : c.before)
            ASSERT_TRUE(socket.send(opcode, payload, false));
        // Only the header and a few bytes are ever sent: an answer proves
        // the server did not wait for the payload.
        ASSERT_TRUE(socket.socket().write(RawWebSocket::header(c.opcode, c.announced, c.final) + "abc"));
        auto answer = socket.next_not_ping();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->opcode, websocket::close);
        EXPECT_EQ(answer->code(), websocket::message_too_big);
        EXPECT_NE(answer->reason().find("4096 bytes"), std::string::npos) << answer->reason();
        EXPECT_FALSE(socket.next()) << "the server closes the connection";
    }
    std::lock_guard lock(mutex);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ServerGuardTest, ProtocolFaultsCloseWith1002)
{
    auto server = start();
    struct Case {
        char const* name;
        std::string bytes;
    } const cases[] = {
        { "unmasked", std::string("\x81\x02hi", 4) },
        { "a reserved bit", RawWebSocket::header(0x40 | websocket::text, 2) + "hi" },
        { "an unknown opcode", RawWebSocket::header(0x3, 2) + "hi" },
        { "a continuation out of nowhere", RawWebSocket::header(websocket::continuation, 2) + "hi" },
        { "a fragmented ping", RawWebSocket::header(websocket::ping, 2, false) + "hi" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RawWebSocket socket(server->port());
        ASSERT_TRUE(socket.open());
        socket.socket().write(c.bytes);
        auto answer = socket.next_not_ping();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->opcode, websocket::close);
        EXPECT_EQ(answer->code(), websocket::protocol_error);
    }
}

TEST_F(ServerGuardTest, PingsAreAnsweredAndACloseIsEchoed)
{
    auto server = start();
    RawWebSocket socket(server->port());
    ASSERT_TRUE(socket.open());
    greet(socket, "hello");
    socket.send(websocket::ping, "are you there");
    auto pong = socket.next_not_ping();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, websocket::pong);
    EXPECT_EQ(pong->payload, "are you there");
    socket.send(websocket::close, websocket::close_payload(websocket::normal, "bye"));
    auto close = socket.next_not_ping();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->code(), websocket::normal);
}

TEST_F(ServerGuardTest, SocketsThatSayNothingInTimeAreClosed)
{
    WebServer::Options options;
    options.first_message_timeout = 50ms;
    auto server = start(options);
    RawWebSocket silent(server->port());
    ASSERT_TRUE(silent.open());
    auto answer = silent.next_not_ping();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code(), websocket::policy_violation);
    EXPECT_NE(answer->reason().find("said nothing"), std::string::npos);

    // Bytes that never make a whole message do not count as speaking.
    RawWebSocket trickling(server->port());
    ASSERT_TRUE(trickling.open());
    trickling.socket().write(RawWebSocket::header(websocket::text, 10) + "hel");
    answer = trickling.next_not_ping();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code(), websocket::policy_violation);
}

TEST_F(ServerGuardTest, QuietPagesArePingedAndSilentOnesTakenForGone)
{
    WebServer::Options options;
    options.ping_interval = 20ms;
    auto server = start(options);
    RawWebSocket page(server->port());
    ASSERT_TRUE(page.open());
    greet(page, "hello");
    auto ping = page.next();
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->opcode, websocket::ping);
    // Never answered: the server gives up on it.
    auto close = page.next_not_ping();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->opcode, websocket::close);
    EXPECT_EQ(close->code(), websocket::going_away);
}

TEST_F(ServerGuardTest, PastTheLimitANewcomerIsToldWhy)
{
    WebServer::Options options;
    options.max_clients = 2;
    auto server = start(options);
    RawWebSocket first(server->port()), second(server->port());
    ASSERT_TRUE(first.open() && second.open());
    greet(first, "first");
    greet(second, "second");

    RawWebSocket third(server->port());
    ASSERT_TRUE(third.open());
    auto answer = third.next_not_ping();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code(), websocket::try_again_later);
    EXPECT_NE(answer->reason().find("2 pages open"), std::string::npos) << answer->reason();
    EXPECT_EQ(server->client_count(), 2u);
}

TEST_F(ServerGuardTest, ANewcomerTakesThePlaceOfASocketThatHasNotSpoken)
{
    WebServer::Options options;
    options.max_clients = 2;
    auto server = start(options);
    RawWebSocket page(server->port()), junk(server->port());
    ASSERT_TRUE(page.open() && junk.open());
    greet(page, "page");

    RawWebSocket newcomer(server->port());
    ASSERT_TRUE(newcomer.open());
    auto evicted = junk.next_not_ping();
    ASSERT_TRUE(evicted);
    EXPECT_EQ(evicted->code(), websocket::policy_violation);
    greet(newcomer, "newcomer");
    EXPECT_TRUE(page.socket().quiet()) << "the page that spoke keeps its place";
}

TEST_F(ServerGuardTest, APageStillLoadsWhileACrowdOfIdleConnectionsIsHeld)
{
    WebServer::Options options;
    // Nothing times out during the test: the crowd is only ever displaced.
    options.request_timeout = 10min;
    options.first_message_timeout = 10min;
    auto server = start(options);
    // Connections that never send a request, then sockets that never speak.
    std::list<RawSocket> idle;
    for (int i = 0; i < 200; ++i) {
        idle.emplace_back(server->port());
        ASSERT_TRUE(idle.back().connected());
    }
    std::list<RawWebSocket> silent;
    for (int i = 0; i < 200; ++i) {
        silent.emplace_back(server->port());
        ASSERT_TRUE(silent.back().open()) << i;
    }

    EXPECT_EQ(status_of_get(server->port(), "127.0.0.1", "127.0.0.1"), 200);
    RawWebSocket page(server->port());
    ASSERT_TRUE(page.open());
    greet(page, "hello");
    // Served while the crowd was still there.
    for (auto& socket : idle)
        EXPECT_TRUE(socket.quiet());
}

TEST_F(ServerGuardTest, ListensOnAnotherLoopbackAddressWithTheLoopbackRules)
{
    WebServer::Options options;
    options.address = "127.0.0.2";
    auto open = start(options);
    auto port = open->port();
    EXPECT_EQ(open->url(), "http://127.0.0.2:" + std::to_string(port) + "/");
    std::string at = ":" + std::to_string(port);
    EXPECT_EQ(status_of_get(port, "127.0.0.2", "127.0.0.2" + at), 200);
    EXPECT_EQ(status_of_get(port, "127.0.0.2", "localhost" + at), 200);
    EXPECT_EQ(status_of_get(port, "127.0.0.2", "attacker.example" + at), 403);

    options.token = "0123456789abcdef0123456789abcdef";
    auto guarded = start(options);
    port = guarded->port();
    at = ":" + std::to_string(port);
    EXPECT_EQ(status_of_get(port, "127.0.0.2", "127.0.0.2" + at), 403);
    EXPECT_EQ(status_of_get(port, "127.0.0.2", "127.0.0.2" + at, "/?token=" + *options.token), 200);
}

TEST_F(ServerGuardTest, ListensOnIpv6Loopback)
{
    if (!ipv6_loopback_available())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    WebServer::Options options;
    options.address = "[::1]";
    auto server = start(options);
    auto port = server->port();
    EXPECT_EQ(server->url(), "http://[::1]:" + std::to_string(port) + "/");
    EXPECT_EQ(status_of_get(port, "::1", "[::1]:" + std::to_string(port)), 200);
    EXPECT_EQ(status_of_get(port, "::1", "attacker.example"), 403);
    RawWebSocket page(port, "::1");
    ASSERT_TRUE(page.open()) << page.head();
    greet(page, "hello over IPv6");
}

TEST_F(ServerGuardTest, AnAddressItCannotUseIsAClearErrorAtStart)
{
    struct Case {
        char const* address;
        char const* says;
    } const cases[] = {
        { "my-laptop.local", "not a numeric IPv4 or IPv6 address" },
        // TEST-NET-1: on no machine.
        { "192.0.2.1", "cannot listen on 192.0.2.1:" },
        { "2001:db8::1", "cannot listen on [2001:db8::1]:" },
    };
    for (auto const& c : cases) {
        WebServer::Options options;
        options.address = c.address;
        try {
            start(options);
            ADD_FAILURE() << c.address << " was accepted";
        } catch (std::runtime_error const& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}
