/*
 * Connects the Linux back ends to an application's services. install provides each service from
 * shared, page-facing, PulseAudio, GStreamer, Avahi, watch or m_stand_ins objects. For each one it
 * adds a row to m_table naming the back end, and stand_ins_line lists the rows marked stand_in.
 * The GStreamer services stay in m_gst so the camera preview and media frames can be reached
 * later, and the destructor closes the preview feed. A turn-end hook drains the queue of
 * m_stand_ins on a later turn of the loop.
 */
#include "linux_platform.h"

#include "platform/linux/asked_permissions.h"
#include "platform/linux/document_reading.h"
#include "platform/linux/gst/gst_services.h"
#include "platform/linux/peer/avahi_peer_directory.h"
#include "platform/linux/peer/linux_peer_connectivity.h"
#include "platform/linux/noticed_audio.h"
#include "platform/linux/pulse_audio.h"
#include "platform/linux/watch_link.h"
#include "platform/services/cloud_storage.h"
#include "platform/services/shared_instances.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/wav_reader.h"
#include "platform/ui/app_context.h"

namespace cw {

std::optional<std::string> mic_file_problem(std::string const& path)
{
    std::string problem;
    if (!sim::WavReader::open(path, problem))
        return problem;
    return std::nullopt;
}

std::shared_ptr<peer::PeerDirectory> make_peer_directory(std::function<void(std::string const&)> log)
{
    return peer::live_peer_directory(peer::LocalPeerDirectory::make(), std::move(log));
}

std::string permission_answers_file(Paths const& paths)
{
    // The answers file sits under the data root: a root of "/data" gives "/data/permissions".
    return paths.root + "/permissions";
}

LinuxPlatform::LinuxPlatform(RunLoop& loop, LinuxPlatformOptions options, PageFacingServices page)
    : m_loop(loop)
    , m_options(std::move(options))
    , m_page(std::move(page))
    , m_stand_ins(std::make_unique<sim::SimPlatform>())
    , m_watch(std::make_shared<WatchLink>(loop))
{
    // Sets the hook at construction, so queued work is drained from the first turn of the loop.
    pump_stand_ins_each_turn();
}

LinuxPlatform::~LinuxPlatform()
{
    // Closing wakes every thread waiting in wait_for_newer, so a server streaming the preview is
    // not left blocked.
    if (m_gst && m_gst->capture)
        m_gst->capture->preview()->close();
}

std::shared_ptr<gst::PreviewFeed> LinuxPlatform::camera_preview() const
{
    // Null until install has run.
    return m_gst ? m_gst->capture->preview() : nullptr;
}

std::optional<std::string> LinuxPlatform::frame_jpeg(std::string const& resource) const
{
    if (!m_gst)
        return std::nullopt;
    return m_gst->media->frame_jpeg(resource);
}

void LinuxPlatform::add(std::string service, std::string back_end, bool stand_in)
{
    m_table.push_back({ std::move(service), std::move(back_end), stand_in });
}

void LinuxPlatform::install(AppContext& context)
{
    auto& services = context.services;
    // Clears the table, so a second install does not add every row twice.
    m_table.clear();
    services.provide<SharedInstances>(std::make_shared<SharedInstances>());
    services.provide<PlatformNotices>(m_notices);
    services.provide<CloudStorageClient>(std::make_shared<RedirectCloudStorageClient>());
    add("library store", "SQLite in the data folder");
    add("cloud storage", "sign-in redirect only");

    auto& loop = m_loop;
    // Permission answers are posted to the main loop, so they reach the application on the loop's
    // thread.
    auto permissions = std::make_shared<AskedPermissions>(permission_answers_file(m_options.paths), [&loop](std::function<void()> answer) {
        loop.post(std::move(answer));
    });
    services.provide<PermissionAuthority>(permissions);
    services.provide<PermissionQuestions>(permissions);
    add("permissions", "asked in the page, remembered in the data folder");

    // When a WAV file is given in the options, it supplies the audio on the application's loop
    // clock, and the error text from play_wav_file is ignored.
    if (m_options.mic_file) {
        std::string ignored;
        m_stand_ins->audio->use_clock(context.loop);
        m_stand_ins->audio->play_wav_file(*m_options.mic_file, true, ignored);
        services.provide<AudioService>(m_stand_ins->audio);
        add("microphone", "WAV file " + *m_options.mic_file, true);
    } else {
        auto pulse = std::make_shared<PulseAudioService>(context.loop, context.log, PulseAudioOptions { m_options.pulse_server, m_options.pulse_source });
        // PulseAudio is wrapped in NoticedAudioService together with m_notices, the same object
        // provided as PlatformNotices above.
        services.provide<AudioService>(std::make_shared<NoticedAudioService>(pulse, m_notices));
        add("microphone", "PulseAudio");
    }

    services.provide<TextExtraction>(std::make_shared<ThreadedTextExtraction>());
    add("document reading", "document readers on a worker thread");
    services.provide<UrlOpener>(m_page.urls);
    services.provide<MailService>(m_page.mail);
    services.provide<ShareService>(m_page.share);
    add("links, mail and share", "the presenter's browser");
    services.provide<TextLayout>(m_page.text_layout);
    add("text layout", "measured by the browser");

    gst::GstServiceOptions camera;
    camera.test_camera = m_options.test_camera;
    // Log lines go to the context's log, which is captured by reference.
    camera.log = [&log = context.log](std::string const& line) { log.line(line); };
    // The same AskedPermissions object is handed to the GStreamer services as well.
    m_gst = std::make_unique<gst::GstServices>(gst::make_gst_services(std::move(camera), permissions));
    m_gst->install(services);
    add("camera", m_options.test_camera ? "GStreamer test pictures and tone" : "GStreamer: V4L2 cameras and the PulseAudio microphone");
    add("media", "GStreamer");
    add("photo library", "the presenter's videos folder");
    auto& stand_ins = *m_stand_ins;
    // Takes play in the page's own video player, from the media folder.
    services.provide<PlayerService>(stand_ins.player);
    add("player", "the page's video player");
    auto log_line = [&log = context.log](std::string const& line) { log.line(line); };
    // A directory given in the options is kept. Otherwise one is made and stored in the options,
    // so a later install reuses it.
    if (!m_options.peer_directory)
        m_options.peer_directory = make_peer_directory(log_line);
    LinuxPeerOptions peer_options;
    peer_options.directory = m_options.peer_directory;
    peer_options.log = log_line;
    auto peers = std::make_shared<LinuxPeerConnectivity>(std::move(peer_options));
    // A question arriving, answered or lapsing changes what the page shows:
    // a turn of the main loop lets it see.
    peers->set_invitations_observer([&loop] { loop.post([] {}); });
    services.provide<PeerConnectivity>(peers);
    services.provide<PeerInvitations>(peers);
    add("peer link", "DNS-SD through Avahi, sessions over TCP");
    services.provide<WatchSession>(m_watch);
    add("watch", "companions on the web server (/watch, /api/watch)");
    services.provide<ReviewPrompt>(stand_ins.review_prompt);
    add("review prompt", "recorded, never shown", true);
}

std::string LinuxPlatform::stand_ins_line() const
{
    std::string names;
    for (auto const& entry : m_table) {
        if (!entry.stand_in)
            continue;
        names += names.empty() ? "" : ", ";
        names += entry.service + " (" + entry.back_end + ")";
    }
    return names.empty() ? "Stand-ins in use: none" : "Stand-ins in use: " + names;
}

// What the stand-ins deliver "on the platform's queue" reaches the
// application one turn later, as it would from a real platform thread.
void LinuxPlatform::pump_stand_ins_each_turn()
{
    m_pump = m_loop.add_turn_end_hook([this] {
        // At most one drain is waiting at a time: m_pump_posted stays set until the posted task
        // runs.
        if (m_pump_posted || m_stand_ins->queue.empty())
            return;
        m_pump_posted = true;
        m_loop.post([this, owner = m_alive.handle()] {
            // The handle from m_alive lets the posted task find out whether the platform still
            // exists when it runs; if not, it does nothing.
            if (!owner.alive())
                return;
            m_pump_posted = false;
            m_stand_ins->queue.drain();
        });
    });
}

}
