#include "web/remote_page.h"

#include "platform/ui/app_context.h"

#include <stdexcept>

namespace cw::web {

static LiveDevice& start_remote_device(Driver& driver, LiveDevice& reading, RemotePage::Setup const& setup, PageServices const& page)
{
    LiveDeviceSetup device;
    device.platform.paths = Paths { setup.paths.root + "/remote" };
    if (!device.platform.paths.ensure_folders())
        throw std::runtime_error("cannot create the phone remote's folder " + device.platform.paths.root);
    // One directory for the program: the remote finds this program's own
    // prompter through it, beside those on the network.
    device.platform.peer_directory = reading.platform().peer_directory();
    device.idiom = Idiom::Phone;
    device.device_name = "Phone remote on " + setup.machine_name;
    device.keeps_library = false;
    auto& adopted = driver.adopt_device(RemotePage::device_name, std::make_unique<LiveDevice>(driver.loop(), std::move(device), page));
    auto& remote = static_cast<LiveDevice&>(adopted);
    remote.launch();
    return remote;
}

RemotePage::RemotePage(Driver& driver, LiveDevice& reading, Setup setup, Bridge::Send send)
{
    m_device = &start_remote_device(driver, reading, setup, m_page_services);
    Bridge::Options options;
    options.protocol = setup.protocol;
    options.device_name = device_name;
    options.drives_display = false;
    m_bridge = std::make_unique<Bridge>(driver, *m_device, std::move(send), std::move(options));
    m_bridge->set_text_layout(m_page_services.text_layout.get());
}

RemotePage::~RemotePage()
{
    connect_pages(false);
}

// The page is the remote sender screen, opened as the home screen's remote
// control opens it, when the first page of the remote opens: until someone
// uses the phone remote, it invites no prompter. It then stays open when
// pages come and go (a phone that locks its screen drops its page), so its
// prompters stay connected. Closing it shows this device's home screen,
// whose remote control opens it again.
void RemotePage::open_sender_once()
{
    if (m_sender_opened)
        return;
    m_sender_opened = true;
    auto& context = m_device->context();
    auto* top = m_device->top();
    auto screen = context.storyboard.instantiate(context, "RemoteID");
    if (!top || !screen)
        return;
    screen->modal_presentation_style = ModalPresentationStyle::FullScreen;
    top->present(std::move(screen), false);
}

WebServer::Socket RemotePage::socket()
{
    auto& bridge = *m_bridge;
    auto& loop = m_device->loop();
    return {
        socket_path,
        [this, &bridge, &loop](ClientId id) {
            // Before the page's own greeting, which then sees the screen.
            loop.post([this, alive = std::weak_ptr<int>(m_alive)] {
                if (!alive.expired())
                    open_sender_once();
            });
            bridge.opened(id);
        },
        [&bridge](ClientId id, std::string_view text) { bridge.message(id, text); },
        [&bridge](ClientId id) { bridge.closed(id); },
    };
}

void RemotePage::connect_pages(bool connected)
{
    if (!connected) {
        m_page_services.connect({});
        return;
    }
    m_page_services.connect([bridge = m_bridge.get()](std::string const& url) { bridge->open_url_in_page(url); });
}

std::string remote_page_url(std::string const& reading_page_url)
{
    auto url = reading_page_url;
    auto host_start = url.find("://");
    auto path = url.find('/', host_start == std::string::npos ? 0 : host_start + 3);
    if (path == std::string::npos)
        return url + RemotePage::page_path;
    url.insert(path + 1, RemotePage::page_path + 1);
    return url;
}

}
