/*
 * Implements the test helpers declared alongside. Lines keeps strings under a mutex and wakes
 * every waiter on each add, and Recorder turns delegate calls into such lines. Device builds a
 * peer service whose clock reads the atomic `now`, whose log fills `log` and whose platform queue
 * runs each task on the spot. Prompter and Sender attach a recorder, then an advertiser or a
 * browser, to a fresh session. RawPeer talks to an advertiser over a plain loopback socket, and
 * every wait here is bounded by `generous`.
 */
#include "peer_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace cw::peer::test {

// Notifies after the lock is released, so woken waiters do not block on it at once.
void Lines::add(std::string line)
{
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    m_changed.notify_all();
}

std::vector<std::string> Lines::all() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool Lines::contains(std::string const& part) const
{
    std::lock_guard lock(m_mutex);
    for (auto const& line : m_lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Returns false if no line contains `part` within `generous`; lines added before the call count
// too.
bool Lines::wait_for(std::string const& part) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, generous, [&] {
        for (auto const& line : m_lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    });
}

// Returns after `generous` whether or not the count grew; callers check again themselves.
void Lines::wait_for_more_than(std::size_t count) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, generous, [&] { return m_lines.size() > count; });
}

// Indexes the table by the state's underlying value, so it must follow the order NotConnected,
// Connecting, Connected, giving lines such as "state Cuewright_Stage connected".
std::string state_line(std::string const& name, PeerSessionState state)
{
    static char const* names[] = { "not connected", "connecting", "connected" };
    return "state " + name + " " + names[static_cast<int>(state)];
}

void Recorder::sessionPeerDidChangeState(PeerID const& peer, PeerSessionState state)
{
    events.add(state_line(peer.display_name, state));
}

void Recorder::sessionDidReceiveDataFromPeer(Bytes const& data, PeerID const& peer)
{
    events.add("data " + peer.display_name + " " + data.data);
}

void Recorder::browserFoundPeerWithDiscoveryInfo(PeerID const& peer, Record const&)
{
    events.add("found " + peer.display_name);
    if (on_found)
        on_found(peer);
}

void Recorder::browserLostPeer(PeerID const& peer)
{
    events.add("lost " + peer.display_name);
}

// The options lambda runs before `peers` exists, but `now`, `log` and `invitation_changes` are
// declared earlier, so they are built by the time the service can call back.
Device::Device(std::shared_ptr<PeerDirectory> directory, double silence_limit)
    : peers([&] {
        LinuxPeerOptions options;
        options.directory = std::move(directory);
        options.platform_queue = [](std::function<void()> task) { task(); };
        options.log = [this](std::string const& line) { log.add(line); };
        options.clock = [this] { return now.load(); };
        options.silence_limit = silence_limit;
        return options;
    }())
{
    peers.set_invitations_observer([this] { invitation_changes.add("changed"); });
}

// The change count is read before checking the list, so a change landing between the check and the
// wait makes the wait return at once instead of being missed.
bool Device::wait_for_invitation(std::string const& from)
{
    for (auto deadline = std::chrono::steady_clock::now() + generous; std::chrono::steady_clock::now() < deadline;) {
        auto seen = invitation_changes.all().size();
        for (auto const& question : peers.pending_invitations())
            if (question.from == from)
                return true;
        invitation_changes.wait_for_more_than(seen);
    }
    return false;
}

void Device::advance(double seconds)
{
    // Moves the clock, then settles so the poller has acted on the new time before this returns.
    now = now.load() + seconds;
    settle();
}

Prompter::Prompter(Device& device, std::string const& name)
{
    session = device.peers.make_session(PeerID { "Cuewright_" + name });
    session->set_delegate(&recorder);
    advertiser = device.peers.make_advertiser("cuewrightremote", *session);
    advertiser->start();
}

// Drops the advertiser before the session it was made from.
Prompter::~Prompter()
{
    advertiser.reset();
    session.reset();
}

Sender::Sender(Device& device, std::string const& name, bool invite_found)
{
    session = device.peers.make_session(PeerID { "Cuewright_" + name });
    session->set_delegate(&recorder);
    browser = device.peers.make_browser(session->my_peer(), "cuewrightremote");
    // Invites each found peer with a 30 s timeout; `this` stays valid because the destructor
    // resets the browser that calls this hook first.
    if (invite_found)
        recorder.on_found = [this](PeerID const& peer) { browser->invite_peer_to_session(peer, *session, {}, 30); };
    browser->set_delegate(&recorder);
    browser->start_browsing_for_peers();
}

Sender::~Sender()
{
    browser.reset();
    session.reset();
}

RawPeer::RawPeer(std::uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to the advertiser");
}

RawPeer::~RawPeer()
{
    close();
}

// A second call does nothing, since m_fd is set to -1.
void RawPeer::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void RawPeer::send(std::string const& bytes)
{
    ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Serves buffered frames first, skipping pings, and reads more only when none is left; returns
// nothing if no byte arrives within `generous`, at end of stream or on a read error.
std::optional<Frame> RawPeer::next_frame()
{
    for (;;) {
        while (!m_frames.empty()) {
            auto frame = m_frames.front();
            m_frames.erase(m_frames.begin());
            if (frame.type != FrameType::Ping)
                return frame;
        }
        pollfd wait { m_fd, POLLIN, 0 };
        if (::poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(generous).count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        auto got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return std::nullopt;
        m_reader.feed({ buffer, static_cast<std::size_t>(got) }, m_frames);
    }
}

// True at once if this side already closed; otherwise discards data until recv reports end of
// stream or an error, and gives false if `generous` passes with nothing to read.
bool RawPeer::wait_closed()
{
    if (m_fd < 0)
        return true;
    for (;;) {
        pollfd wait { m_fd, POLLIN, 0 };
        if (::poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(generous).count())) <= 0)
            return false;
        char buffer[4096];
        auto got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return true;
    }
}

// Each entry the browse reports overwrites `port`, so the result is the last one reported while
// `browse` exists, and 0 if none was.
std::uint16_t advertised_port(PeerDirectory& directory)
{
    std::uint16_t port = 0;
    auto browse = directory.browse("cuewrightremote", [&](DirectoryEntry const& entry) { port = entry.port; }, [](std::string const&) { });
    return port;
}

}
