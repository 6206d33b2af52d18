#pragma once

// Devices with the Linux peer service on loopback, for tests: a clock moved
// by hand, delegates that record what they are told, and a raw TCP client
// for speaking out of turn. Nothing here sleeps to let time pass; waits are
// for events, with a generous bound so a broken build fails instead of
// hanging.

#include "platform/linux/peer/linux_peer_connectivity.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cw::peer::test {

inline constexpr auto generous = std::chrono::seconds(10);

// Lines written from any thread, and a wait for one that matches.
class Lines {
public:
    void add(std::string line);
    std::vector<std::string> all() const;
    bool contains(std::string const& part) const;
    // Waits until some line contains `part`.
    bool wait_for(std::string const& part) const;
    void wait_for_more_than(std::size_t count) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

struct Recorder final : PeerSessionDelegate, PeerBrowserDelegate {
    Lines events;
    std::function<void(PeerID const&)> on_found;

    void sessionPeerDidChangeState(PeerID const& peer, PeerSessionState state) override;
    void sessionDidReceiveDataFromPeer(Bytes const& data, PeerID const& peer) override;
    void browserFoundPeerWithDiscoveryInfo(PeerID const& peer, Record const&) override;
    void browserLostPeer(PeerID const& peer) override;
};

// One device: its peer service on a clock of its own. Delegates are called
// on the poller thread itself (the test's platform queue runs tasks at
// once), so once `settle` returns, everything the poller did has been told.
struct Device {
    explicit Device(std::shared_ptr<PeerDirectory> directory, double silence_limit = 2.5);
    void advance(double seconds);
    void settle() { peers.sync(); }
    // Waits until an invitation from `from` is waiting for an answer.
    bool wait_for_invitation(std::string const& from);

    std::atomic<double> now { 1000 };
    Lines log;
    // One line each time the list of pending invitations changes.
    Lines invitation_changes;
    LinuxPeerConnectivity peers;
};

// A prompter: a session "Cuewright_<name>" advertising the remote's type.
struct Prompter {
    Prompter(Device&, std::string const& name);
    ~Prompter();
    Recorder recorder;
    std::unique_ptr<PeerSession> session;
    std::unique_ptr<PeerAdvertiser> advertiser;
};

// A sender: a session and a browser that invites every peer it finds.
struct Sender {
    Sender(Device&, std::string const& name, bool invite_found = true);
    ~Sender();
    Recorder recorder;
    std::unique_ptr<PeerSession> session;
    std::unique_ptr<PeerBrowser> browser;
};

std::string state_line(std::string const& name, PeerSessionState);

// A plain TCP client on loopback, blocking, with bounded reads.
class RawPeer {
public:
    explicit RawPeer(std::uint16_t port);
    ~RawPeer();
    void send(std::string const& bytes);
    // The next frame the service sends, skipping pings; none on EOF.
    std::optional<Frame> next_frame();
    // Reads until the other end closes; false when it does not in time.
    bool wait_closed();
    void close();

private:
    int m_fd { -1 };
    FrameReader m_reader { data_frame_cap };
    std::vector<Frame> m_frames;
};

// The port the first advertiser in `directory` of the remote's type listens on.
std::uint16_t advertised_port(PeerDirectory&);

}
