// The peer remote on loopback, through the real TCP sessions and the
// service's own delivery thread, ending on a real main run loop as the
// prompter's action would:
// - command latency: from the sender's send to the prompter's main-loop
//   turn that acts on it, one command at a time, 1,000 commands;
// - discovery to connected: from the sender starting to browse to both
//   ends connected, the prompter's invitation answered at once.
// Discovery here is the in-process directory; the figure over DNS-SD
// comes from the two-host network test.

#include "platform/foundation/run_loop.h"
#include "platform/linux/peer/linux_peer_connectivity.h"
#include "remote/peer_protocol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace cw;
using Clock = std::chrono::steady_clock;

// Counts what reaches the main loop and wakes whoever waits for it.
struct Landing final : PeerSessionDelegate, PeerBrowserDelegate {
    explicit Landing(RunLoop& main)
        : loop(main)
    {
    }
    // Every delegate callback below posts its bookkeeping onto this loop, so the counts and
    // timestamps change only in main-loop turns, as the prompter's own actions would.
    RunLoop& loop;
    std::mutex mutex;
    std::condition_variable changed;
    // Messages decoded and then counted in a main-loop turn.
    int messages { 0 };
    // Counts only changes to Connected; other state changes still stamp `last` and wake waiters.
    int connected { 0 };
    // Time of the latest main-loop turn that changed a count; the latency and connect figures
    // subtract their start time from it.
    Clock::time_point last;
    // Set by Pair::connect on the sender side only; called directly on the browser's reporting
    // thread, not posted.
    std::function<void(PeerID const&)> on_found;

    void sessionDidReceiveDataFromPeer(Bytes const& data, PeerID const&) override
    {
        // Decoding happens on the delivery thread; the timestamp is taken later, in the posted
        // task, so the figure includes the hop to the main loop.
        auto message = remote::decode_peer_message(data);
        loop.post([this, message] {
            benchmark::DoNotOptimize(message);
            std::lock_guard lock(mutex);
            ++messages;
            last = Clock::now();
            changed.notify_all();
        });
    }
    void sessionPeerDidChangeState(PeerID const&, PeerSessionState state) override
    {
        loop.post([this, state] {
            std::lock_guard lock(mutex);
            if (state == PeerSessionState::Connected)
                ++connected;
            last = Clock::now();
            changed.notify_all();
        });
    }
    void browserFoundPeerWithDiscoveryInfo(PeerID const& peer, Record const&) override
    {
        if (on_found)
            on_found(peer);
    }
    // Answers false if the predicate is still false after 10 seconds.
    template<typename Predicate>
    bool wait(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), predicate);
    }
};

struct Pair {
    // The thread starts the loop at once; `loop` is declared before `main_thread`, so it is
    // already constructed when the thread runs.
    Pair()
        : main_thread([this] { loop.run(); })
    {
        // Both devices register with the same in-process directory, which is how the sender's
        // browser finds the prompter's advertiser; log lines are discarded.
        auto options = [&] {
            LinuxPeerOptions o;
            o.directory = directory;
            o.log = [](std::string const&) { };
            return o;
        };
        prompter_device = std::make_unique<LinuxPeerConnectivity>(options());
        sender_device = std::make_unique<LinuxPeerConnectivity>(options());
        // The prompter accepts every invitation at once, so the connect figure holds no waiting on
        // an answer.
        prompter_device->set_invitations_observer([this] { prompter_device->answer_invitation(true); });
        prompter = prompter_device->make_session(PeerID { remote::peer_display_name("Stage") });
        prompter->set_delegate(&prompter_side);
        advertiser = prompter_device->make_advertiser(remote::peer_service_type, *prompter);
        advertiser->start();
    }
    // Sessions, advertiser and browser go while the loop still runs; the join is needed because
    // destroying a joinable std::thread terminates the process.
    ~Pair()
    {
        browser.reset();
        sender.reset();
        advertiser.reset();
        prompter.reset();
        loop.quit();
        main_thread.join();
    }
    // Answers the time from browsing to both ends connected.
    Clock::duration connect()
    {
        sender = sender_device->make_session(PeerID { remote::peer_display_name("Remote") });
        sender->set_delegate(&sender_side);
        browser = sender_device->make_browser(sender->my_peer(), remote::peer_service_type);
        // Every peer found is invited into the sender's session with the protocol's invitation
        // timeout.
        sender_side.on_found = [this](PeerID const& peer) { browser->invite_peer_to_session(peer, *sender, {}, remote::peer_invitation_timeout); };
        browser->set_delegate(&sender_side);
        // Taken after the session and browser are made, so only discovery and connection count.
        auto start = Clock::now();
        browser->start_browsing_for_peers();
        sender_side.wait([&] { return sender_side.connected > 0; });
        prompter_side.wait([&] { return prompter_side.connected > 0; });
        // The later of the two connecting turns: sender at 12 ms and prompter at 15 ms gives 15
        // ms.
        return std::max(sender_side.last, prompter_side.last) - start;
    }

    RunLoop loop { RunLoop::Time::Real };
    std::thread main_thread;
    std::shared_ptr<peer::LocalPeerDirectory> directory = peer::LocalPeerDirectory::make();
    std::unique_ptr<LinuxPeerConnectivity> prompter_device;
    std::unique_ptr<LinuxPeerConnectivity> sender_device;
    Landing prompter_side { loop };
    Landing sender_side { loop };
    std::unique_ptr<PeerSession> prompter;
    std::unique_ptr<PeerAdvertiser> advertiser;
    std::unique_ptr<PeerSession> sender;
    std::unique_ptr<PeerBrowser> browser;
};

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_PeerCommandLatency(benchmark::State& state)
{
    // One connection serves every iteration; only the sends are timed.
    Pair pair;
    pair.connect();
    std::vector<double> latencies;
    // Four encoded commands, cycled with i % 4.
    auto commands = { remote::encode_command(remote::start_word), remote::encode_speed(42.5f), remote::encode_command(remote::stop_word), remote::encode_command(remote::back_to_start_word) };
    for (auto _ : state) {
        latencies.clear();
        for (int i = 0; i < 1000; ++i) {
            auto const& bytes = *(commands.begin() + i % 4);
            // Snapshotting the count under the lock before sending makes the wait end on this
            // command's arrival, not an earlier one.
            int before = 0;
            {
                std::lock_guard lock(pair.prompter_side.mutex);
                before = pair.prompter_side.messages;
            }
            auto sent = Clock::now();
            pair.sender->send_data(bytes, pair.sender->connected_peers(), PeerSendMode::Reliable);
            pair.prompter_side.wait([&] { return pair.prompter_side.messages > before; });
            latencies.push_back(milliseconds(pair.prompter_side.last - sent));
        }
    }
    // Latencies are cleared each iteration, so the percentiles come from the last iteration's
    // 1,000 samples: p50 is element 500, p99 element 990.
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_ms"] = latencies.back();
}
BENCHMARK(BM_PeerCommandLatency)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PeerDiscoveryToConnected(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        // A fresh pair, directory included, each time, so every figure starts discovery from
        // nothing; with 20 samples the median is element 10.
        Pair pair;
        times.push_back(milliseconds(pair.connect()));
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_PeerDiscoveryToConnected)->Iterations(20)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
