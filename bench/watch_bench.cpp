// A watch command's way through the live program: from the moment a button
// (here, this program on loopback) starts its request to POST /api/watch,
// through civetweb's thread, the watch link and the main loop, to the turn
// in which the prompter has applied it. The prompter is the real one, in a
// live device on the real clock, with its main loop on a thread of its own
// as in `cuewright`. The target is at most 10 ms at the 99th percentile
// over 1,000 requests.
//
// The commands are INCREASE and DECREASE, alternately, because their action
// leaves a mark (the speed field's text) that a turn-end hook can see in
// the very turn that made it.

#include "platform/linux/watch_link.h"
#include "platform/ui/text_field.h"
#include "sim/sim_driver.h"
#include "web/back_ends.h"
#include "web/server.h"
#include "web/watch_endpoint.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <thread>

namespace {

using namespace cw;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr int requests = 1000;

// A library of one script, made the way a user makes it.
void seed_library(std::string const& folder)
{
    SimDriver sim;
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "Paragraph " + std::to_string(i) + ". Good evening, everyone.\n";
    for (auto const& request : { Json { { "cmd", "launch" }, { "data_dir", folder } }, Json { { "cmd", "create_script" } },
             Json { { "cmd", "answer" }, { "fields", { "Evening talk" } }, { "choose", "Create Script" } },
             Json { { "cmd", "editor_replace" }, { "text", text } }, Json { { "cmd", "tap" }, { "name", "saveButton" } } }) {
        auto answer = sim.handle(request);
        if (!answer.value("ok", false))
            throw std::runtime_error("seeding failed: " + answer.dump());
    }
}

// One request on a fresh connection, as a Stream Deck key sends it; answers
// the HTTP status.
int post(int port, std::string const& command)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return 0;
    }
    auto body = Json { { "command", command } }.dump();
    auto request = "POST /api/watch HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char answer[512];
    std::string all;
    for (ssize_t n; (n = recv(fd, answer, sizeof answer, 0)) > 0;)
        all.append(answer, static_cast<size_t>(n));
    close(fd);
    return all.size() > 12 ? std::atoi(all.substr(9, 3).c_str()) : 0;
}

void BM_WatchCommandToPrompterAction(benchmark::State& state)
{
    // The speed a command sets is stored, and the store commits (with a
    // sync to disk) at the end of the same turn; CUEWRIGHT_BENCH_DIR puts
    // the data folder elsewhere (on /dev/shm, the disk drops out).
    char const* where = std::getenv("CUEWRIGHT_BENCH_DIR");
    auto folder = std::filesystem::path(where && *where ? where : std::filesystem::temp_directory_path().string()) / ("cuewright-watch-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    seed_library(folder.string());

    RunLoop loop(RunLoop::Time::Real);
    // The turn in which the prompter's speed field changed, seen by a hook
    // that runs before the store's end-of-turn commit (hooks run in the
    // order they were added), and by one that runs after it.
    std::mutex mutex;
    std::condition_variable changed;
    std::string shown;
    std::uint64_t actions = 0, commits = 0;
    Clock::time_point applied, committed;
    Device* watched = nullptr;
    auto action_hook = loop.add_turn_end_hook([&] {
        auto* field = watched ? dynamic_cast<TextField*>(watched->find("SpeedField")) : nullptr;
        if (!field || field->text == shown)
            return;
        std::lock_guard lock(mutex);
        shown = field->text;
        applied = Clock::now();
        ++actions;
    });

    Driver driver(loop);
    web::PageServices page;
    web::LiveDeviceSetup setup;
    setup.platform.paths = Paths { folder.string() };
    setup.platform.paths.ensure_folders();
    auto live = std::make_unique<web::LiveDevice>(loop, std::move(setup), page);
    auto& device = *live;
    driver.adopt_device("main", std::move(live));
    device.launch();
    watched = &device;
    auto commit_hook = loop.add_turn_end_hook([&] {
        std::lock_guard lock(mutex);
        if (commits == actions)
            return;
        commits = actions;
        committed = Clock::now();
        changed.notify_all();
    });

    web::WatchEndpoint endpoint(device.platform().watch_link());
    web::WebServer::Options options;
    options.port = 0;
    options.static_root = folder.string();
    web::WebServer::Handlers handlers;
    handlers.more_endpoints = [&](mg_context* context) { endpoint.register_with(context); };
    web::WebServer server(options, handlers);

    std::thread main_thread([&] { loop.run(); });
    std::promise<std::string> opened;
    loop.post([&] { opened.set_value(driver.handle(Json { { "cmd", "open_script" }, { "index", 0 } }).dump()); });
    if (auto answer = opened.get_future().get(); answer.find("\"ok\":true") == std::string::npos)
        state.SkipWithError(("the prompter did not open: " + answer).c_str());
    // The prompter is the watch's delegate once its view has loaded.
    for (bool ready = false; !ready && !state.error_occurred();) {
        std::promise<bool> loaded;
        loop.post([&] { loaded.set_value(device.find("SpeedField") && device.platform().watch_link().delegate() == dynamic_cast<WatchSessionDelegate*>(device.top())); });
        ready = loaded.get_future().get();
        std::lock_guard lock(mutex);
        ready = ready && actions > 0 && commits == actions;
    }

    std::vector<double> to_action, to_commit, to_answer;
    auto since = [](Clock::time_point start, Clock::time_point end) { return std::chrono::duration<double, std::milli>(end - start).count(); };
    for (auto _ : state) {
        for (int i = 0; i < requests && !state.error_occurred(); ++i) {
            std::unique_lock lock(mutex);
            auto before = commits;
            lock.unlock();
            auto start = Clock::now();
            if (post(server.port(), i % 2 ? "DECREASE" : "INCREASE") != 200) {
                state.SkipWithError("a request was not delivered");
                break;
            }
            to_answer.push_back(since(start, Clock::now()));
            lock.lock();
            if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return commits != before; })) {
                state.SkipWithError("the prompter did not act on a command");
                break;
            }
            to_action.push_back(since(start, applied));
            to_commit.push_back(since(start, committed));
        }
    }
    loop.quit();
    main_thread.join();
    std::filesystem::remove_all(folder);
    if (to_action.empty())
        return;
    auto at = [](std::vector<double>& figures, double fraction) {
        std::sort(figures.begin(), figures.end());
        return figures[std::min(figures.size() - 1, static_cast<size_t>(fraction * static_cast<double>(figures.size())))];
    };
    state.counters["requests"] = static_cast<double>(to_action.size());
    state.counters["action_p50_ms"] = at(to_action, 0.50);
    state.counters["action_p99_ms"] = at(to_action, 0.99);
    // The same turn once the store has committed the new speed.
    state.counters["stored_p99_ms"] = at(to_commit, 0.99);
    // The answer ("delivered") back at the sender.
    state.counters["answer_p99_ms"] = at(to_answer, 0.99);
}

}

BENCHMARK(BM_WatchCommandToPrompterAction)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
