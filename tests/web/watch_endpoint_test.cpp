// The watch link's doors on a real server on loopback: POST /api/watch for
// buttons, the /watch socket for the companion page, and the command-line
// remote. The main loop runs on a thread of its own, as in the program.

#include "platform/linux/watch_link.h"
#include "tools/watch_remote.h"
#include "web/server.h"
#include "web/watch_endpoint.h"
#include "web_test_support.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace cw;
using namespace cw::web;
using namespace cw::web::test;

namespace {

constexpr char token[] = "0123456789abcdef0123456789abcdef";

// Delegate calls come on the loop's thread; the test reads them on its own.
struct Delegate : WatchSessionDelegate {
    std::mutex mutex;
    std::vector<std::string> calls;

    void note(std::string call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
    static std::string command(Record const& message)
    {
        auto it = message.find("command");
        return it == message.end() ? "(none)" : it->second.as_string();
    }
    void sessionActivationDidCompleteWithStateError(WatchActivationState, std::string const&) override { note("activation completed"); }
    void sessionDidBecomeInactive() override { note("inactive"); }
    void sessionDidDeactivate() override { note("deactivated"); }
    void sessionDidReceiveMessage(Record const& message) override { note("plain " + command(message)); }
    void sessionDidReceiveMessageReplyHandler(Record const& message, std::function<void(Record)>) override { note("with reply " + command(message)); }
};

class WatchEndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.set_delegate(&delegate);
        link.activate();
        WebServer::Options options;
        options.port = 0;
        options.static_root = folder.path();
        options.token = token;
        WebServer::Handlers handlers;
        handlers.more_endpoints = [this](mg_context* context) { endpoint.register_with(context); };
        server = std::make_unique<WebServer>(options, handlers);
        main_thread = std::thread([this] { loop.run(); });
    }
    void TearDown() override
    {
        server.reset();
        loop.quit();
        main_thread.join();
    }

    // Runs `work` on the main loop and waits for it.
    void on_loop(std::function<void()> work)
    {
        std::promise<void> done;
        loop.post([&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    HttpResponse post(std::string const& body, std::string const& target = std::string("/api/watch?token=") + token, std::string const& headers = {})
    {
        return http(server->port(), "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) + "\r\n" + headers
                + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

    TemporaryFolder folder;
    RunLoop loop { RunLoop::Time::Real };
    WatchLink link { loop, 0.2 };
    Delegate delegate;
    WatchEndpoint endpoint { link };
    std::unique_ptr<WebServer> server;
    std::thread main_thread;
};

using Calls = std::vector<std::string>;

}

TEST_F(WatchEndpointTest, WhatIsNotAWatchMessageIsRefusedAndReachesNothing)
{
    struct Case {
        char const* what;
        std::string request;
        int status;
    };
    auto port = std::to_string(server->port());
    auto request = [&](std::string const& head, std::string const& body) {
        return head + "Host: 127.0.0.1:" + port + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    };
    auto with_token = std::string("POST /api/watch?token=") + token + " HTTP/1.1\r\n";
    Case cases[] = {
        { "not JSON", request(with_token, "START"), 400 },
        { "not an object", request(with_token, "[\"START\"]"), 400 },
        { "a command that is not a string", request(with_token, R"({"command": 1})"), 400 },
        { "a body over 4 KiB", request(with_token, R"({"command": "START", "pad": ")" + std::string(4100, 'x') + "\"}"), 413 },
        { "an undeclared body over 4 KiB", with_token + "Host: 127.0.0.1:" + port + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n1400\r\n" + std::string(0x1400, ' ') + "\r\n0\r\n\r\n", 413 },
        { "no token", request("POST /api/watch HTTP/1.1\r\n", R"({"command": "START"})"), 403 },
        { "a wrong token", request("POST /api/watch HTTP/1.1\r\nAuthorization: Bearer 00000000000000000000000000000000\r\n", R"({"command": "START"})"), 403 },
        { "a GET", request(std::string("GET /api/watch?token=") + token + " HTTP/1.1\r\n", ""), 405 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = http(server->port(), c.request);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.status != 403) {
            EXPECT_NE(answer.body.find("\"error\""), std::string::npos) << answer.body;
        }
    }
    // A good message afterwards is the only one that arrives.
    auto good = post(R"({"command": "START"})", "/api/watch", std::string("Authorization: Bearer ") + token + "\r\n");
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.body, "{\"delivered\":true,\"ok\":true}\n");
    EXPECT_EQ(delegate.taken(), (Calls { "with reply START" }));
}

TEST_F(WatchEndpointTest, EveryWatchMessageIsDeliveredAsTheWatchSendsIt)
{
    for (auto const* body : { R"({"command": "BACK TO START"})", R"({"command": "JUMP", "extra": [1, null, {"a": 2.5}]})", R"({})" })
        EXPECT_EQ(post(body).status, 200) << body;
    EXPECT_EQ(post(R"({"command": "STOP"})", std::string("/api/watch?reply=false&token=") + token).status, 200);
    EXPECT_EQ(delegate.taken(), (Calls { "with reply BACK TO START", "with reply JUMP", "with reply (none)", "plain STOP" }));

    // With nobody to hear it, the answer says so.
    on_loop([&] { link.set_delegate(nullptr); });
    auto answer = post(R"({"command": "START"})");
    EXPECT_EQ(answer.status, 503);
    EXPECT_NE(answer.body.find("no prompter is open"), std::string::npos) << answer.body;
}

TEST_F(WatchEndpointTest, ACompanionPageActivatesTheSessionAndHearsWhatBecameOfItsMessages)
{
    {
        WsClient refused(server->port(), "/watch");
        EXPECT_FALSE(refused.connected()) << "the socket needs the token too";
    }
    WsClient watch(server->port(), std::string("/watch?token=") + token);
    ASSERT_TRUE(watch.connected()) << watch.error();
    watch.send(R"({"id": 1, "message": {"command": "INCREASE"}, "reply": true})");
    EXPECT_EQ(watch.next(), R"({"event":"delivered","id":1})");
    // Nothing replies; the wait ends on the link's clock.
    EXPECT_EQ(watch.next(), R"({"event":"reply timed out","id":1})");
    watch.send(R"({"id": "b", "message": {"command": "DECREASE"}})");
    EXPECT_EQ(watch.next(), R"({"event":"delivered","id":"b"})");
    watch.send(R"({"id": 3, "message": "START"})");
    auto refused = watch.next();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->starts_with(R"({"error":"a watch message is a JSON object)")) << *refused;
    watch.send("not json");
    auto unreadable = watch.next();
    ASSERT_TRUE(unreadable);
    EXPECT_NE(unreadable->find("not delivered"), std::string::npos);
    EXPECT_EQ(delegate.taken(), (Calls { "activation completed", "with reply INCREASE", "plain DECREASE" }));
}

TEST_F(WatchEndpointTest, TheLastCompanionToLeaveDeactivatesTheSession)
{
    {
        WsClient watch(server->port(), std::string("/watch?token=") + token);
        ASSERT_TRUE(watch.connected());
        watch.send(R"({"message": {"command": "STOP"}, "reply": true})");
        ASSERT_TRUE(watch.next());
    }
    // The close reaches the loop after the socket is gone; wait for it there.
    for (int turn = 0; turn < 10000; ++turn) {
        bool left = false;
        on_loop([&] { left = link.companions() == 0 && link.activation_state() == WatchActivationState::NotActivated; });
        if (left)
            break;
        std::this_thread::yield();
    }
    EXPECT_EQ(delegate.taken(), (Calls { "activation completed", "with reply STOP", "inactive", "deactivated" }));
}

TEST_F(WatchEndpointTest, TheCommandLineRemoteSaysWhetherItsCommandWasDelivered)
{
    tools::WatchTarget target { "127.0.0.1", std::to_string(server->port()), token };
    auto delivered = tools::send_watch_command(target, "BACK TO START", true);
    EXPECT_TRUE(delivered.delivered) << delivered.reason;
    EXPECT_EQ(delegate.taken(), (Calls { "with reply BACK TO START" }));

    target.token = "wrong";
    auto refused = tools::send_watch_command(target, "START", true);
    EXPECT_FALSE(refused.delivered);
    EXPECT_NE(refused.reason.find("token was refused"), std::string::npos) << refused.reason;

    auto port = server->port();
    server.reset();
    auto nobody = tools::send_watch_command({ "127.0.0.1", std::to_string(port), token }, "START", true);
    EXPECT_FALSE(nobody.delivered);
    EXPECT_NE(nobody.reason.find("no Cuewright program answers"), std::string::npos) << nobody.reason;
    EXPECT_TRUE(delegate.taken().empty());
}

TEST(WatchRemote, ReadsTheAddressCuewrightPrinted)
{
    struct Case {
        char const* url;
        char const* host;
        char const* port;
        char const* token;
    };
    for (auto const& c : std::initializer_list<Case> {
             { "http://127.0.0.1:8765/?token=abc", "127.0.0.1", "8765", "abc" },
             { "http://[::1]:9000/watch.html?x=1&token=f00#top", "::1", "9000", "f00" },
             { "http://localhost:80", "localhost", "80", "" },
             { "http://192.168.1.20/", "192.168.1.20", "80", "" },
         }) {
        SCOPED_TRACE(c.url);
        std::string error;
        auto target = tools::parse_watch_url(c.url, error);
        ASSERT_TRUE(target) << error;
        EXPECT_EQ(target->host, c.host);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->token, c.token);
    }
    for (auto const* bad : { "https://127.0.0.1:8765/", "127.0.0.1:8765", "http://:8765/", "http://host:port/", "http://[::1/" }) {
        std::string error;
        EXPECT_FALSE(tools::parse_watch_url(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(tools::is_watch_command("BACK TO START"));
    EXPECT_FALSE(tools::is_watch_command("start"));
}
