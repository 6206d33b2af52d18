/*
 * Accepts connections on an IPv6 socket and relays each one to a TCP port on 127.0.0.1. One
 * acceptor thread polls the listener and a stop pipe. Each accepted connection gets a Link holding
 * both sockets and a thread that runs two pumps, one per direction. Before adding a link, the
 * acceptor reaps finished ones under the mutex that also guards the count checked against
 * max_connections. The destructor stops the acceptor first, then shuts every link down and joins
 * it.
 */
#include "web/ipv6_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cw::web {

struct Ipv6Relay::Link {
    int client { -1 };
    int server { -1 };
    std::thread thread;
    // Set last by carry, once both directions have ended, so reap_finished joins a thread that is
    // about to return.
    std::atomic<bool> finished { false };
};

namespace {

std::runtime_error failure(std::string const& what)
{
    return std::runtime_error(what + " (" + std::strerror(errno) + ")");
}

// Copies one direction until its end, then passes the end on.
void pump(int from, int to)
{
    char buffer[16 * 1024];
    for (;;) {
        auto got = recv(from, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the peer's end of stream and below zero is a read error; both stop the copy.
        if (got <= 0)
            break;
        // send may take only part of the bytes, so the loop resends the rest until all `got` bytes
        // are out.
        for (ssize_t sent = 0; sent < got;) {
            auto n = send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                shutdown(from, SHUT_RD);
                shutdown(to, SHUT_WR);
                return;
            }
            sent += n;
        }
    }
    // A half-close: the receiver sees end of stream while the other direction keeps flowing until
    // its own end.
    shutdown(to, SHUT_WR);
}

int connect_to_loopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        int on = 1;
        // TCP_NODELAY keeps small writes from being held back for coalescing, so relayed bytes go
        // out as they arrive.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fd;
    }
    if (fd >= 0)
        close(fd);
    return -1;
}

}

Ipv6Relay::Ipv6Relay(std::string const& address, int port, int target_port, std::size_t max_connections)
    : m_target_port(target_port)
    , m_max_connections(max_connections)
{
    sockaddr_in6 where {};
    where.sin6_family = AF_INET6;
    where.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET6, address.c_str(), &where.sin6_addr) != 1)
        throw std::runtime_error("not an IPv6 address");
    if (IN6_IS_ADDR_LINKLOCAL(&where.sin6_addr))
        throw std::runtime_error("a link-local address works only with its network interface, which a browser's address cannot name");
    m_listener = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw failure("this machine has no IPv6");
    int on = 1, off = 0;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // With IPV6_V6ONLY off the socket is dual-stack, so bound to :: it also takes IPv4
    // connections, as IPv4-mapped addresses.
    setsockopt(m_listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(m_listener, SOMAXCONN) != 0 || pipe2(m_stop, O_CLOEXEC) != 0) {
        auto error = failure("cannot bind");
        close(m_listener);
        throw error;
    }
    socklen_t size = sizeof where;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&where), &size);
    m_port = ntohs(where.sin6_port);
    m_acceptor = std::thread([this] { accept_loop(); });
}

Ipv6Relay::~Ipv6Relay()
{
    // One byte on the stop pipe wakes the acceptor's poll, which then returns. Joining it first
    // means no link is added while the links are taken out.
    [[maybe_unused]] auto written = write(m_stop[1], "x", 1);
    m_acceptor.join();
    std::list<std::shared_ptr<Link>> links;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        links.swap(m_links);
    }
    for (auto& link : links) {
        // Shutting both sockets wakes every pump blocked in recv, so the joins below return.
        shutdown(link->client, SHUT_RDWR);
        shutdown(link->server, SHUT_RDWR);
    }
    for (auto& link : links) {
        link->thread.join();
        close(link->client);
        close(link->server);
    }
    close(m_listener);
    close(m_stop[0]);
    close(m_stop[1]);
}

void Ipv6Relay::accept_loop()
{
    for (;;) {
        pollfd waits[2] = { { m_listener, POLLIN, 0 }, { m_stop[0], POLLIN, 0 } };
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        if (waits[1].revents)
            return;
        if (!(waits[0].revents & POLLIN))
            continue;
        int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Reaping first frees the slots of ended links, so the size compared below counts only
        // links still running.
        reap_finished();
        std::lock_guard lock(m_mutex);
        // Past the limit, or when the target port refuses, the client gets the 503 answer.
        // MSG_DONTWAIT keeps a slow client from blocking the acceptor.
        int server = m_links.size() < m_max_connections ? connect_to_loopback(m_target_port) : -1;
        if (server < 0) {
            static constexpr char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                           "Content-Length: 46\r\nConnection: close\r\n\r\n"
                                           "Cuewright has too many connections right now.\n";
            [[maybe_unused]] auto sent = send(client, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            close(client);
            continue;
        }
        auto link = std::make_shared<Link>();
        link->client = client;
        link->server = server;
        // The thread holds its own shared_ptr, so the Link outlives its removal from the list
        // until the thread ends.
        link->thread = std::thread([this, link] { carry(link); });
        m_links.push_back(link);
    }
}

void Ipv6Relay::carry(std::shared_ptr<Link> const& link)
{
    std::thread back([link] { pump(link->server, link->client); });
    pump(link->client, link->server);
    back.join();
    link->finished = true;
}

void Ipv6Relay::reap_finished()
{
    std::list<std::shared_ptr<Link>> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_links.begin(); it != m_links.end();) {
            if ((*it)->finished) {
                done.push_back(*it);
                it = m_links.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& link : done) {
        link->thread.join();
        close(link->client);
        close(link->server);
    }
}

}
