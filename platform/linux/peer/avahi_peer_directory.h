#pragma once

// The peer directory on the local network: DNS-SD over multicast DNS,
// through the Avahi daemon's client library.
//
// An advertiser is published as a service "_<type>._tcp" whose instance
// name is the peer's display name. When another device already uses that
// name, Avahi's rules pick the next free one ("Name #2", ...); the TXT
// record keeps the display name and the session's instance, so finders
// still see the peer under its own name. Finders are told when a peer's
// records are withdrawn, which the daemon does at once when an advertiser
// stops or its program ends.
//
// Everything Avahi does runs on its own thread; reports are made there.
// When the daemon is not running yet, the directory waits for it.

#include "platform/linux/peer/peer_directory.h"

#include <map>

struct AvahiThreadedPoll;
struct AvahiClient;

namespace cw::peer {

class AvahiPeerDirectory final : public PeerDirectory, public std::enable_shared_from_this<AvahiPeerDirectory> {
public:
    using LogFunction = std::function<void(std::string const&)>;
    // None when Avahi's client cannot be set up at all.
    static std::shared_ptr<AvahiPeerDirectory> make(LogFunction log);
    ~AvahiPeerDirectory() override;

    std::unique_ptr<DirectoryHandle> publish(std::string const& service_type, PeerID const&, std::uint16_t port) override;
    std::unique_ptr<DirectoryHandle> browse(std::string const& service_type, Found, Lost) override;

    struct Publication;
    struct Browse;
    struct Impl;

private:
    explicit AvahiPeerDirectory(LogFunction);
    class Handle;
    void withdraw(std::uint64_t id);

    std::unique_ptr<Impl> m_impl;
};

// The live program's directory: the devices of this program (through
// `in_process`, shared by them all) and peers on the local network
// (through Avahi). When Avahi's client cannot be set up at all, the
// in-process directory alone, and a log line says so.
std::shared_ptr<PeerDirectory> live_peer_directory(std::shared_ptr<LocalPeerDirectory> in_process, AvahiPeerDirectory::LogFunction log);

}
