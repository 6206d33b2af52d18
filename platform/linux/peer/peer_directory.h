#pragma once

// Where prompters make themselves known and senders look them up. The real
// one is DNS-SD on the local network (`AvahiPeerDirectory`); tests and
// devices inside one program can share an in-process `LocalPeerDirectory`.
//
// A published peer is an identity and the TCP port its advertiser listens
// on. A browse reports every published peer of a service type as found
// (with the address to reach it) and, when it goes away, as lost. Reports
// may arrive on any thread; none arrives once the browse handle is gone.

#include "platform/services/peer_session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cw::peer {

struct DirectoryEntry {
    // Tells apart reports of one browse (the same peer may be seen on two
    // network interfaces).
    std::string key;
    PeerID peer;
    std::string host;
    std::uint16_t port { 0 };
};

// Withdraws a publication or ends a browse when destroyed.
class DirectoryHandle {
public:
    virtual ~DirectoryHandle() = default;
};

class PeerDirectory {
public:
    using Found = std::function<void(DirectoryEntry const&)>;
    using Lost = std::function<void(std::string const& key)>;

    virtual ~PeerDirectory() = default;
    // `service_type` is the bare name ("cuewrightremote").
    virtual std::unique_ptr<DirectoryHandle> publish(std::string const& service_type, PeerID const&, std::uint16_t port) = 0;
    virtual std::unique_ptr<DirectoryHandle> browse(std::string const& service_type, Found, Lost) = 0;
};

// Peers published in this process, reachable on loopback. Share one
// between the devices that should see each other.
class LocalPeerDirectory final : public PeerDirectory, public std::enable_shared_from_this<LocalPeerDirectory> {
public:
    static std::shared_ptr<LocalPeerDirectory> make() { return std::shared_ptr<LocalPeerDirectory>(new LocalPeerDirectory); }

    std::unique_ptr<DirectoryHandle> publish(std::string const& service_type, PeerID const&, std::uint16_t port) override;
    std::unique_ptr<DirectoryHandle> browse(std::string const& service_type, Found, Lost) override;

private:
    LocalPeerDirectory() = default;
    struct Publication {
        std::uint64_t id;
        std::string service_type;
        DirectoryEntry entry;
    };
    struct Browse {
        std::uint64_t id;
        std::string service_type;
        Found found;
        Lost lost;
    };
    class Handle;
    void withdraw(std::uint64_t id);

    std::recursive_mutex m_mutex;
    std::uint64_t m_next_id { 1 };
    std::vector<Publication> m_publications;
    std::vector<Browse> m_browses;
};

// Several directories as one: a publication goes out in each, a browse
// looks in each (keys kept apart). A device in this program and a prompter
// on the network are then both found, whether or not the machine is on a
// network at all; a peer seen in two directories is one peer to a browser.
class CombinedPeerDirectory final : public PeerDirectory {
public:
    explicit CombinedPeerDirectory(std::vector<std::shared_ptr<PeerDirectory>> parts)
        : m_parts(std::move(parts))
    {
    }
    std::unique_ptr<DirectoryHandle> publish(std::string const& service_type, PeerID const&, std::uint16_t port) override;
    std::unique_ptr<DirectoryHandle> browse(std::string const& service_type, Found, Lost) override;

private:
    std::vector<std::shared_ptr<PeerDirectory>> m_parts;
};

}
