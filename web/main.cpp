// cuewright: the program. Runs Cuewright on this machine's real back ends
// (the store in the data folder, the real clock, the log file) and shows it
// in a browser: it serves the page at http://127.0.0.1:8765 and prints the
// address. With --listen it serves phones and tablets on the network too,
// behind an access token printed with the address. At /remote it serves a
// phone the remote sender screen of a second device inside the program
// (web/remote_page.h); with --listen, a QR code of that address is printed.
// Ctrl-C (or SIGTERM) quits cleanly, with the store written.

#include "shell/driver.h"
#include "web/back_ends.h"
#include "web/bridge.h"
#include "web/listen_address.h"
#include "web/pictures.h"
#include "web/qr.h"
#include "web/random.h"
#include "web/remote_page.h"
#include "web/server.h"
#include "web/uploads.h"
#include "web/watch_endpoint.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef CUEWRIGHT_STATIC_DIR
#    error "CUEWRIGHT_STATIC_DIR names the folder of the page's files"
#endif

namespace {

using namespace cw;

constexpr char const* usage =
    "usage: cuewright [--port N] [--data-dir DIR] [--idiom phone|tablet] [--listen ADDRESS] [--mic-file FILE]\n"
    "                 [--camera devices|test] [--automation] [--reset-permissions]\n"
    "\n"
    "Runs Cuewright and serves it to a browser at http://127.0.0.1:8765/.\n"
    "\n"
    "  --port N          serve on port N (default 8765; 0 picks a free one)\n"
    "  --data-dir DIR    keep the library in DIR instead of $CUEWRIGHT_HOME or\n"
    "                    ${XDG_DATA_HOME:-~/.local/share}/cuewright\n"
    "  --idiom KIND      behave as a phone (default) or a tablet\n"
    "  --listen ADDRESS  serve at this numeric IPv4 or IPv6 address instead:\n"
    "                    0.0.0.0 for every IPv4 network, :: for every network,\n"
    "                    or one address such as 192.168.1.20 or 2001:db8::20\n"
    "                    (link-local IPv6 addresses cannot be used). Off\n"
    "                    loopback the page needs the access token printed at\n"
    "                    start; on a loopback address (127.0.0.2, ::1) it\n"
    "                    does not\n"
    "  --mic-file FILE   voice scrolling hears this WAV file, over and over,\n"
    "                    instead of the microphone\n"
    "  --camera test     record from test pictures (a front and a back camera)\n"
    "                    and a test tone instead of this machine's cameras\n"
    "  --automation      also take the whole automation protocol on the page's\n"
    "                    socket (docs/automation.md), always behind the access\n"
    "                    token, for scripted control and tests\n"
    "  --reset-permissions  forget the answers given to the camera, microphone\n"
    "                    and photo-library questions, so they are asked again\n";

struct Options {
    int port { 8765 };
    std::optional<std::string> data_dir;
    Idiom idiom { Idiom::Phone };
    std::optional<std::string> listen;
    std::optional<std::string> mic_file;
    bool test_camera { false };
    bool automation { false };
    bool reset_permissions { false };
};

// Fills `options`, or answers what is wrong with the arguments.
std::optional<std::string> parse(std::vector<std::string> const& args, Options& options)
{
    for (size_t i = 0; i < args.size(); ++i) {
        auto const& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == "--port") {
            auto text = value();
            try {
                size_t used = 0;
                int port = text ? std::stoi(*text, &used) : -1;
                if (!text || used != text->size() || port < 0 || port > 65535)
                    return "--port needs a number from 0 to 65535";
                options.port = port;
            } catch (std::exception const&) {
                return "--port needs a number from 0 to 65535";
            }
        } else if (arg == "--data-dir") {
            options.data_dir = value();
            if (!options.data_dir || options.data_dir->empty())
                return "--data-dir needs a folder";
        } else if (arg == "--idiom") {
            auto text = value();
            if (text != "phone" && text != "tablet")
                return "--idiom is \"phone\" or \"tablet\"";
            options.idiom = *text == "tablet" ? Idiom::Tablet : Idiom::Phone;
        } else if (arg == "--listen") {
            auto text = value();
            options.listen = text ? web::numeric_address(*text) : std::nullopt;
            if (!options.listen)
                return "--listen needs a numeric address, e.g. 0.0.0.0, 192.168.1.20, :: or ::1";
        } else if (arg == "--mic-file") {
            options.mic_file = value();
            std::string problem;
            if (!options.mic_file)
                return "--mic-file needs a WAV file";
            if (auto problem = mic_file_problem(*options.mic_file))
                return *problem;
        } else if (arg == "--camera") {
            auto text = value();
            if (text != "devices" && text != "test")
                return "--camera is \"devices\" or \"test\"";
            options.test_camera = *text == "test";
        } else if (arg == "--automation") {
            options.automation = true;
        } else if (arg == "--reset-permissions") {
            options.reset_permissions = true;
        } else {
            return "unknown argument \"" + arg + "\"";
        }
    }
    return std::nullopt;
}

// The addresses a phone can reach this machine at, for a server listening
// on every address: IPv4 ones, and with `ipv6` also the IPv6 ones a URL can
// name (link-local ones need an interface a browser cannot be given).
std::vector<std::string> network_addresses(bool ipv6)
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP))
            continue;
        char text[INET6_ADDRSTRLEN];
        auto family = entry->ifa_addr->sa_family;
        if (family == AF_INET) {
            if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in const*>(entry->ifa_addr)->sin_addr, text, sizeof text))
                addresses.emplace_back(text);
        } else if (family == AF_INET6 && ipv6) {
            auto const& address = reinterpret_cast<sockaddr_in6 const*>(entry->ifa_addr)->sin6_addr;
            if (!IN6_IS_ADDR_LINKLOCAL(&address) && inet_ntop(AF_INET6, &address, text, sizeof text))
                addresses.emplace_back(text);
        }
    }
    freeifaddrs(list);
    return addresses;
}

std::string host_name()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "Presenter's device";
    return name;
}

// The live device: the application on the real clock, the Linux platform,
// the SQLite store and the log file, adopted by the driver so the pages'
// commands reach it.
web::LiveDevice& start_device(Driver& driver, Paths const& paths, Options const& options, web::PageServices const& page_services)
{
    web::LiveDeviceSetup setup;
    setup.platform.paths = paths;
    setup.platform.mic_file = options.mic_file;
    setup.platform.test_camera = options.test_camera;
    setup.idiom = options.idiom;
    setup.device_name = host_name();
    auto live = std::make_unique<web::LiveDevice>(driver.loop(), std::move(setup), page_services);
    auto& device = *live;
    driver.adopt_device("main", std::move(live));
    device.launch();
    return device;
}

void print_addresses(web::WebServer const& server, Options const& options)
{
    std::string shown_host;
    if (!options.listen || web::is_loopback_address(*options.listen)) {
        std::cout << "Cuewright is running. Open " << server.url() << " in a browser.\n";
    } else {
        std::vector<std::string> hosts;
        if (web::is_any_address(*options.listen))
            hosts = network_addresses(web::is_ipv6_address(*options.listen));
        if (hosts.empty())
            hosts.push_back(*options.listen);
        std::cout << "Cuewright is running. On a phone or tablet on this network, open\n";
        for (auto const& host : hosts)
            std::cout << "  " << server.url(host) << "\n";
        std::cout << "On this computer, open " << server.url(hosts.front()) << "\n";
        shown_host = hosts.front();
        // A phone scans the code and is a remote control at once.
        std::cout << "To use a phone as the remote control, scan this code:\n"
                  << web::terminal_qr(web::remote_page_url(server.url(shown_host)));
    }
    std::cout << "The phone remote: " << web::remote_page_url(server.url(shown_host)) << "\n";
    // The same address with the watch page's path: ".../watch.html?token=...".
    auto watch_page = server.url(shown_host);
    watch_page.insert(watch_page.find('/', std::string_view("http://").size()) + 1, "watch.html");
    std::cout << "The watch remote, for a phone held in one hand: " << watch_page << "\n";
    std::cout << "Press Ctrl-C to quit." << std::endl;
}

}

int main(int argc, char** argv)
{
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << usage;
        return 0;
    }
    if (auto problem = parse(args, options)) {
        std::cerr << "cuewright: " << *problem << "\n\n" << usage;
        return 2;
    }

    // Ctrl-C and SIGTERM are taken by one thread, which asks the main loop
    // to finish; every other thread (civetweb's too) inherits the blocked
    // mask, so no handler ever runs in the middle of their work.
    sigset_t quit_signals;
    sigemptyset(&quit_signals);
    sigaddset(&quit_signals, SIGINT);
    sigaddset(&quit_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &quit_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto paths = Paths::resolve(options.data_dir);
    if (!paths.ensure_folders()) {
        std::cerr << "cuewright: cannot create the data folder " << paths.root << "\n";
        return 1;
    }

    RunLoop loop(RunLoop::Time::Real);
    Driver driver(loop);
    web::PageServices page_services;
    if (options.reset_permissions)
        files::remove(permission_answers_file(paths));
    web::LiveDevice* started = nullptr;
    try {
        started = &start_device(driver, paths, options, page_services);
    } catch (std::exception const& error) {
        std::cerr << "cuewright: " << error.what() << "\n";
        return 1;
    }
    auto& device = *started;
    auto& platform = device.platform();

    std::atomic<web::WebServer*> server_for_bridge { nullptr };
    auto send_to_page = [&server_for_bridge](web::ClientId id, std::string text, bool frame) {
        if (auto* server = server_for_bridge.load())
            server->send(id, std::move(text), frame ? web::WebServer::Kind::Frame : web::WebServer::Kind::Reply);
    };
    auto protocol = options.automation ? web::Bridge::Protocol::Automation : web::Bridge::Protocol::Page;
    web::Bridge bridge(driver, device, send_to_page, protocol);

    // The phone remote at /remote: a second device of this program on the
    // remote sender screen, with pages of its own.
    std::unique_ptr<web::RemotePage> remote;
    try {
        remote = std::make_unique<web::RemotePage>(driver, device, web::RemotePage::Setup { paths, host_name(), protocol }, send_to_page);
    } catch (std::exception const& error) {
        std::cerr << "cuewright: " << error.what() << "\n";
        return 1;
    }

    // Companions of the watch link: the watch page, the command-line
    // remote and hardware buttons.
    web::WatchEndpoint watch_endpoint(device.platform().watch_link());
    web::UploadDesk uploads(loop, device);
    std::unique_ptr<web::WebServer> server;
    try {
        web::WebServer::Options server_options;
        server_options.address = options.listen.value_or("127.0.0.1");
        server_options.port = options.port;
        server_options.static_root = CUEWRIGHT_STATIC_DIR;
        server_options.upload_folder = paths.temporary() + "/uploads";
        web::clear_upload_folder(server_options.upload_folder);
        server_options.media_root = paths.saved_videos();
        server_options.page_paths = { web::RemotePage::page_path };
        // Off loopback, the network may reach the page: only those shown
        // the token may open it. The automation protocol always needs it.
        if (!web::is_loopback_address(server_options.address) || options.automation)
            server_options.token = web::random_hex(16);
        server = std::make_unique<web::WebServer>(server_options, web::WebServer::Handlers {
            [&](web::ClientId id) { bridge.opened(id); },
            [&](web::ClientId id, std::string_view text) { bridge.message(id, text); },
            [&](web::ClientId id) { bridge.closed(id); },
            [&](web::Upload upload) { return uploads.hand_over(std::move(upload)); },
            web::picture_routes(platform.camera_preview(), [&platform](std::string const& resource) { return platform.frame_jpeg(resource); }),
            [&](mg_context* context) { watch_endpoint.register_with(context); },
            { remote->socket() },
        });
    } catch (std::exception const& error) {
        std::cerr << "cuewright: " << error.what() << "\n";
        return 1;
    }
    server_for_bridge = server.get();
    page_services.connect([&bridge](std::string const& url) { bridge.open_url_in_page(url); });
    bridge.set_text_layout(page_services.text_layout.get());
    remote->connect_pages(true);
    print_addresses(*server, options);
    device.announce(server->url());

    std::thread([&loop, quit_signals] {
        int signal = 0;
        sigwait(&quit_signals, &signal);
        loop.quit();
        // A second Ctrl-C while shutting down ends the program at once.
        sigwait(&quit_signals, &signal);
        std::_Exit(130);
    }).detach();

    loop.run();

    std::cout << "Quitting." << std::endl;
    page_services.connect({});
    remote->connect_pages(false);
    server_for_bridge = nullptr;
    server.reset();
    if (!device.store().synchronize())
        std::cerr << "cuewright: the library could not be written; see " << paths.log_file() << "\n";
    return 0;
}
