#pragma once

// Serves an IPv6 address for a server that speaks IPv4 only: every
// connection to the IPv6 address is carried, byte for byte both ways, to a
// port on 127.0.0.1. The packaged civetweb is built without IPv6.
//
// The unspecified address (::) takes IPv4 connections too, so it means
// every network. Past `max_connections` at once, a newcomer is answered
// 503 with the reason and closed.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cw::web {

class Ipv6Relay {
public:
    // Throws std::runtime_error with the reason when it cannot listen.
    Ipv6Relay(std::string const& address, int port, int target_port, std::size_t max_connections);
    ~Ipv6Relay();
    Ipv6Relay(Ipv6Relay const&) = delete;
    Ipv6Relay& operator=(Ipv6Relay const&) = delete;

    int port() const { return m_port; }

private:
    struct Link;
    void accept_loop();
    void carry(std::shared_ptr<Link> const&);
    void reap_finished();

    int m_listener { -1 };
    // Written to once, to stop the accepting thread.
    int m_stop[2] { -1, -1 };
    int m_port { 0 };
    int m_target_port { 0 };
    std::size_t m_max_connections { 0 };
    std::thread m_acceptor;

    std::mutex m_mutex;
    std::list<std::shared_ptr<Link>> m_links;
    bool m_stopping { false };
};

}
