#pragma once

// The live program's platform: one table of the services the application
// runs on, the twin of the simulated platform (platform/sim/sim_platform.h).
// Each entry is a real back end or a named stand-in; `stand_ins_line` is
// the start-up log line that names every stand-in still in use, so nobody
// mistakes a simulation for the real thing.
//
// The services that reach the presenter's browser (links, mail, share, and
// the text measurements) belong to the front end, which hands them in.
// Stand-ins deliver on a platform queue of their own, which is drained on
// the main loop once per turn, as a real platform's threads would post.

#include "platform/foundation/alive_token.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/run_loop.h"
#include "platform/services/notices.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cw {

class AppContext;
class AskedPermissions;
class MailService;
class ShareService;
class TextLayout;
class UrlOpener;
class WatchLink;

namespace sim {
struct SimPlatform;
}
namespace gst {
class PreviewFeed;
struct GstServices;
}
namespace peer {
class PeerDirectory;
}

struct LinuxPlatformOptions {
    Paths paths;
    // Voice scrolling hears this WAV file, over and over, instead of the
    // microphone.
    std::optional<std::string> mic_file;
    // The PulseAudio server and source; empty for the user's defaults.
    std::string pulse_server;
    std::string pulse_source;
    // Test pictures for a front and a back camera and a test tone for the
    // microphone, instead of the machine's cameras: for machines without a
    // camera, and for tests.
    bool test_camera { false };
    // Where prompters publish themselves and remote senders look: DNS-SD on
    // the local network, and the devices of this program. One for every
    // device of the program; none makes one for this device alone.
    std::shared_ptr<peer::PeerDirectory> peer_directory;
};

// The peer directory of this program: Avahi's DNS-SD for the network, and
// an in-process directory for the devices inside the program.
std::shared_ptr<peer::PeerDirectory> make_peer_directory(std::function<void(std::string const&)> log);

// What the browser front end provides.
struct PageFacingServices {
    std::shared_ptr<UrlOpener> urls;
    std::shared_ptr<MailService> mail;
    std::shared_ptr<ShareService> share;
    std::shared_ptr<TextLayout> text_layout;
};

class LinuxPlatform {
public:
    struct Entry {
        std::string service;
        std::string back_end;
        bool stand_in { false };
    };

    LinuxPlatform(RunLoop&, LinuxPlatformOptions, PageFacingServices);
    ~LinuxPlatform();
    LinuxPlatform(LinuxPlatform const&) = delete;
    LinuxPlatform& operator=(LinuxPlatform const&) = delete;

    // Puts every service of the table into the application's registry.
    void install(AppContext&);

    std::vector<Entry> const& table() const { return m_table; }
    // "Stand-ins in use: ..." naming each, or a line saying there are none.
    std::string stand_ins_line() const;

    PlatformNotices& notices() { return *m_notices; }
    // The application's watch session, which the web server's companions
    // reach.
    WatchLink& watch_link() { return *m_watch; }

    // The pictures the page shows: the camera's live preview (newest JPEG
    // frame), and a take's frame by its image resource, as JPEG.
    std::shared_ptr<gst::PreviewFeed> camera_preview() const;
    std::optional<std::string> frame_jpeg(std::string const& resource) const;

private:
    void add(std::string service, std::string back_end, bool stand_in = false);
    void pump_stand_ins_each_turn();

    RunLoop& m_loop;
    LinuxPlatformOptions m_options;
    PageFacingServices m_page;
    std::unique_ptr<sim::SimPlatform> m_stand_ins;
    std::unique_ptr<gst::GstServices> m_gst;
    std::shared_ptr<PlatformNotices> m_notices { std::make_shared<PlatformNotices>() };
    std::shared_ptr<WatchLink> m_watch;
    std::vector<Entry> m_table;
    LoopHandle m_pump;
    bool m_pump_posted { false };
    AliveToken m_alive;
};

// Why a WAV file cannot stand in for the microphone, or none when it can.
std::optional<std::string> mic_file_problem(std::string const& path);

// The file where the presenter's permission answers are kept.
std::string permission_answers_file(Paths const&);

}
