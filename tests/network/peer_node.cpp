// One device of the two-host network test: a prompter that accepts every
// invitation and prints what it is told, a sender that invites every
// prompter it finds and sends what it reads on stdin, or an intruder that
// finds a prompter and speaks out of turn. Each prints one line per event,
// stamped with the wall clock so the script can compare the two hosts.

#include "platform/linux/peer/avahi_peer_directory.h"
#include "platform/linux/peer/linux_peer_connectivity.h"
#include "remote/peer_protocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace cw;

// Guards printf and fflush together, so lines printed from the log callbacks, the delegates and
// the main thread never interleave.
std::mutex print_mutex;

// Seconds since the epoch from the system clock, as a fraction; a steady clock would not be
// comparable between two hosts.
double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Writes the seconds to three decimals, a space and the line, then flushes at once, so a script
// reading through a pipe sees each event as it happens.
void print(std::string const& line)
{
    std::lock_guard lock(print_mutex);
    std::printf("%.3f %s\n", wall_seconds(), line.c_str());
    std::fflush(stdout);
}

char const* state_name(PeerSessionState state)
{
    switch (state) {
    case PeerSessionState::NotConnected:
        return "not connected";
    case PeerSessionState::Connecting:
        return "connecting";
    case PeerSessionState::Connected:
        return "connected";
    }
    return "?";
}

// Every call builds a new local directory, so devices made from one result share it while separate
// calls do not; its log lines are printed with the prefix "log ".
std::shared_ptr<peer::PeerDirectory> network_directory()
{
    // As in the live program: this program's own devices and the network.
    return peer::live_peer_directory(peer::LocalPeerDirectory::make(), [](std::string const& line) { print("log " + line); });
}

// Sets only the directory and a log that prints with "log "; every other option keeps its default.
LinuxPeerOptions options(std::shared_ptr<peer::PeerDirectory> directory)
{
    LinuxPeerOptions options;
    options.directory = std::move(directory);
    options.log = [](std::string const& line) { print("log " + line); };
    return options;
}

// Serves as both session and browser delegate: each callback prints one line, then calls the
// matching hook if one is set; `tag` is added only to received-data lines.
struct Printer final : PeerSessionDelegate, PeerBrowserDelegate {
    std::string tag; // tells apart prompters of one name in the output
    std::function<void(PeerID const&)> on_found;
    std::function<void(PeerID const&, PeerSessionState)> on_state;
    void sessionPeerDidChangeState(PeerID const& peer, PeerSessionState state) override
    {
        print(std::string("state ") + peer.display_name + " " + state_name(state));
        if (on_state)
            on_state(peer, state);
    }
    void sessionDidReceiveDataFromPeer(Bytes const& data, PeerID const& peer) override
    {
        auto message = remote::decode_peer_message(data);
        using Kind = remote::PeerMessage::Kind;
        // Any kind other than the four named falls to "unreadable"; a speed is printed with
        // std::to_string, so 1.5 shows as "speed 1.500000".
        std::string what = message.kind == Kind::Start ? "start" : message.kind == Kind::Stop ? "stop" : message.kind == Kind::BackToStart ? "backtostart" : message.kind == Kind::Speed ? "speed " + std::to_string(message.speed) : "unreadable";
        print("received " + what + " from " + peer.display_name + tag);
    }
    void browserFoundPeerWithDiscoveryInfo(PeerID const& peer, Record const&) override
    {
        print("found " + peer.display_name);
        if (on_found)
            on_found(peer);
    }
    void browserLostPeer(PeerID const& peer) override { print("lost " + peer.display_name); }
};

// Blocks the calling thread for good so the caller's devices and sessions stay alive; the
// condition variable is never notified, and the loop absorbs spurious wakeups.
[[noreturn]] void wait_forever()
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    for (;;)
        never.wait(lock);
}

// Builds one device, session, advertiser and printer per name; all four vectors hold unique_ptr,
// so references taken to the pointees stay valid while the vectors grow.
int run_prompter(std::vector<std::string> const& names)
{
    auto directory = network_directory();
    // Each prompter is a device of its own, as on separate machines that
    // happen to share a name.
    std::vector<std::unique_ptr<LinuxPeerConnectivity>> devices;
    std::vector<std::unique_ptr<PeerSession>> sessions;
    std::vector<std::unique_ptr<PeerAdvertiser>> advertisers;
    std::vector<std::unique_ptr<Printer>> printers;
    for (auto const& name : names) {
        auto& printer = *printers.emplace_back(std::make_unique<Printer>());
        // Numbered from 1 in the order the names were given, so the second name's lines end " at
        // prompter 2".
        printer.tag = " at prompter " + std::to_string(printers.size());
        auto& device = *devices.emplace_back(std::make_unique<LinuxPeerConnectivity>(options(directory)));
        // Accepts every pending invitation each time the list changes; capturing `device` by
        // reference holds because it lives on the heap until wait_forever.
        device.set_invitations_observer([&device] {
            for (auto const& question : device.pending_invitations()) {
                print("invitation from " + question.from + " to " + question.to);
                device.answer_invitation_with_id(question.id, true);
            }
        });
        auto& session = *sessions.emplace_back(device.make_session(PeerID { remote::peer_display_name(name) }));
        session.set_delegate(&printer);
        advertisers.emplace_back(device.make_advertiser(remote::peer_service_type, session))->start();
        print("advertising " + session.my_peer().display_name);
    }
    wait_forever();
}

int run_sender(std::string const& name)
{
    LinuxPeerConnectivity device(options(network_directory()));
    auto session = device.make_session(PeerID { remote::peer_display_name(name) });
    auto browser = device.make_browser(session->my_peer(), remote::peer_service_type);
    auto started = std::chrono::steady_clock::now();
    // Milliseconds since setup as text, such as "850 ms", for the found and connected lines.
    auto since = [&] { return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()) + " ms"; };
    Printer printer;
    printer.on_found = [&](PeerID const& peer) {
        print("found " + peer.display_name + " after " + since());
        // Every find is printed twice, once by Printer and once here with the time; only names
        // starting with peer_name_prefix are invited, with peer_invitation_timeout.
        if (peer.display_name.starts_with(remote::peer_name_prefix))
            browser->invite_peer_to_session(peer, *session, {}, remote::peer_invitation_timeout);
    };
    // Only Connected gets a timed line; Printer prints every state anyway.
    printer.on_state = [&](PeerID const& peer, PeerSessionState state) {
        if (state == PeerSessionState::Connected)
            print("connected to " + peer.display_name + " after " + since());
    };
    session->set_delegate(&printer);
    browser->set_delegate(&printer);
    browser->start_browsing_for_peers();
    for (std::string line; std::getline(std::cin, line);) {
        // A line such as "speed 1.5" sends encode_speed(1.5), parsed from the text after the
        // six-character prefix; any other line, such as "start", goes to encode_command as it
        // stands.
        Bytes bytes = line.starts_with("speed ") ? remote::encode_speed(std::stof(line.substr(6))) : remote::encode_command(line);
        // Sends to every peer connected at that moment; with none, send_data returns an error, as
        // the session tests check.
        auto error = session->send_data(bytes, session->connected_peers(), PeerSendMode::Reliable);
        print(error ? "send failed: " + error->description : "sent " + line + " to " + std::to_string(session->connected_peers().size()));
    }
    // Keeps the device and its links up after stdin ends.
    wait_forever();
}

// The intruder: finds the prompter, then opens a raw connection to it.
int run_intruder(std::string const& target, std::string const& what)
{
    auto directory = network_directory();
    std::mutex mutex;
    std::condition_variable found;
    peer::DirectoryEntry where;
    // Every reported entry wakes the waiter, but only one whose display name equals `target` is
    // kept, a later match replacing an earlier; the error callback is ignored.
    auto browse = directory->browse(remote::peer_service_type, [&](peer::DirectoryEntry const& entry) {
        std::lock_guard lock(mutex);
        if (entry.peer.display_name == target)
            where = entry;
        found.notify_all(); }, [](std::string const&) { });
    {
        std::unique_lock lock(mutex);
        // A port of 0 means nothing found yet; after 10 s without a match the intruder gives up
        // with exit code 1.
        if (!found.wait_for(lock, std::chrono::seconds(10), [&] { return where.port != 0; })) {
            print("intruder found nothing");
            return 1;
        }
    }
    // IPv4 only: the entry's host is parsed as a dotted IPv4 address.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(where.port);
    ::inet_pton(AF_INET, where.host.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        print("intruder cannot connect");
        return 1;
    }
    // garbage is HTTP text, oversized a bare four-byte length header, and truncated and slow the
    // same partial frame; any other word sends nothing.
    std::string bytes;
    if (what == "garbage")
        bytes = "GET / HTTP/1.1\r\nHost: prompter\r\n\r\n";
    else if (what == "oversized")
        bytes = std::string("\x7f\xff\xff\xff", 4);
    else if (what == "truncated" || what == "slow")
        bytes = std::string("\x00\x00\x00\x40\x01" "CWRP", 9);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Half-closes the write side so the prompter sees end of stream in mid-frame while replies can
    // still be read; slow instead stays open and silent, leaving the prompter to time it out.
    if (what == "truncated")
        ::shutdown(fd, SHUT_WR);
    auto sent = std::chrono::steady_clock::now();
    // Whatever it did, the prompter must hang up on it.
    pollfd wait { fd, POLLIN, 0 };
    char buffer[256];
    // Reads and discards until the prompter closes or an error occurs, or until 10 s pass with
    // nothing to read.
    while (::poll(&wait, 1, 10000) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) { }
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    print("intruder " + what + " closed by the prompter after " + std::to_string(waited) + " ms");
    ::close(fd);
    return 0;
}

}

// prompter takes one or more names, sender exactly one, intruder a peer name and a mode; anything
// else prints the usage and exits with 64.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "prompter")
        return run_prompter({ args.begin() + 1, args.end() });
    if (args.size() == 2 && args[0] == "sender")
        return run_sender(args[1]);
    if (args.size() == 3 && args[0] == "intruder")
        return run_intruder(args[1], args[2]);
    std::cerr << "usage: peer_node prompter NAME... | sender NAME | intruder PEER garbage|oversized|truncated|slow\n";
    return 64;
}
