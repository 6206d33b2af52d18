#pragma once

// The phone remote: a page at /remote that turns a phone into a remote
// control for prompters, with nothing to install.
//
// Behind the page is a second device of this program, with an application
// context of its own, that opens the remote sender screen when the first
// page of the remote opens. Its peer link
// is the program's real one and shares the reading device's directory, so
// it finds the prompter of this program and any prompter on the local
// network, and invites each as any sender does; the presenter accepts in
// the reading page. The remote's pages have a bridge of their own on their
// own WebSocket (/remote/ws): nothing done there reaches the reading
// device's screens or the reading page's layout.
//
// The remote device keeps no library (its store lives in memory) and its
// files sit in a folder of their own under the data folder. Its window
// keeps a phone's size, which its pages scale to fit, and it never paints
// the loop's display refreshes: those belong to the reading page.
//
// Everything here runs on the main loop, except the socket's handlers,
// which the bridge hands on.

#include "web/back_ends.h"
#include "web/bridge.h"
#include "web/server.h"

#include <memory>
#include <string>

namespace cw::web {

class RemotePage {
public:
    static constexpr char const* page_path = "/remote";
    static constexpr char const* socket_path = "/remote/ws";
    // The device's name in the driver, for the automation protocol.
    static constexpr char const* device_name = "remote";

    struct Setup {
        // The program's data folder; the remote's files go in a folder
        // beneath it.
        Paths paths;
        // The machine's name; the remote's peer name says it is the phone
        // remote on that machine.
        std::string machine_name;
        Bridge::Protocol protocol { Bridge::Protocol::Page };
    };

    // Builds the remote device on `reading`'s peer directory, has `driver`
    // adopt it and launches it. Throws std::runtime_error when its folder
    // cannot be made.
    RemotePage(Driver&, LiveDevice& reading, Setup, Bridge::Send);
    ~RemotePage();
    RemotePage(RemotePage const&) = delete;
    RemotePage& operator=(RemotePage const&) = delete;

    // The WebSocket of the remote's pages, for the server.
    WebServer::Socket socket();
    // Links the remote's application opens go to its own pages; call once
    // the server runs, and with nothing before it stops.
    void connect_pages(bool connected);

    LiveDevice& device() { return *m_device; }
    Bridge& bridge() { return *m_bridge; }

private:
    void open_sender_once();

    PageServices m_page_services;
    LiveDevice* m_device { nullptr };
    std::unique_ptr<Bridge> m_bridge;
    bool m_sender_opened { false };
    std::shared_ptr<int> m_alive { std::make_shared<int>(0) };
};

// The remote's page address beside the reading page's: the same host,
// port and token, with the remote's path.
std::string remote_page_url(std::string const& reading_page_url);

}
