/*
 * Builds the live device: the browser-facing services, an Application whose store is SQLite in the
 * data folder or kept in memory, and a log that goes to a file and to a bounded capture. The
 * public LiveDevice constructor makes the LinuxPlatform and the capture, then delegates to the
 * private one. That constructor hands both to make_application before the platform's ownership
 * moves into m_platform.
 */
#include "back_ends.h"

#include "platform/linux/sqlite_persistence.h"
#include "platform/ui/app_context.h"

#include <stdexcept>

namespace cw::web {

PageServices::PageServices()
    : text_layout(std::make_shared<MeasuredTextLayout>(std::make_shared<HeadlessTextLayout>()))
{
}

PageFacingServices PageServices::facing() const
{
    return { urls, mail, share, text_layout };
}

void PageServices::connect(OpenInPage target)
{
    // The target is copied into the first two services and moved into the last, so mail must stay
    // last.
    urls->set_target(target);
    share->set_target(target);
    mail->set_target(std::move(target));
}

static std::unique_ptr<Application> make_application(RunLoop& loop, LiveDeviceSetup const& setup, LinuxPlatform& platform, std::shared_ptr<CapturedLogSink> const& captured)
{
    auto const& paths = setup.platform.paths;
    auto log_file = std::make_shared<StreamLogSink>(paths.log_file());
    std::unique_ptr<Persistence> persistence;
    if (setup.keeps_library) {
        auto sqlite = std::make_unique<SqlitePersistence>(paths.store_file(), [log_file](std::string const& line) { log_file->write(line); });
        // Another program on this folder, a file from a newer version, or a
        // file that cannot be read at all: the presenter must hear it, and
        // no empty library may stand in for theirs.
        using Status = SqlitePersistence::Status;
        // Any other status goes on with the SQLite store; these three stop the device by throwing
        // the store's own explanation.
        if (sqlite->status() == Status::HeldElsewhere || sqlite->status() == Status::NewerFormat || sqlite->status() == Status::Unreadable)
            throw std::runtime_error(sqlite->failure());
        persistence = std::move(sqlite);
    } else {
        persistence = std::make_unique<MemoryPersistence>();
    }

    ApplicationSetup application;
    application.paths = paths;
    application.idiom = setup.idiom;
    // The starting window size by idiom; the bridge later resizes the window to the reading
    // screen's page.
    application.window_size = setup.idiom == Idiom::Tablet ? Size { 820, 1180 } : Size { 390, 844 };
    application.device_name = setup.device_name;
    return std::make_unique<Application>(loop, std::move(persistence), application, [&platform, log_file, captured](AppContext& context) {
        context.log.add_sink(log_file);
        context.log.add_sink(captured);
        platform.install(context);
        context.log.line(platform.stand_ins_line());
    });
}

LiveDevice::LiveDevice(RunLoop& loop, LiveDeviceSetup setup, PageServices const& page)
    // What pages and the automation read back; the whole log is in the file.
    : LiveDevice(loop, setup, std::make_unique<LinuxPlatform>(loop, setup.platform, page.facing()), std::make_shared<CapturedLogSink>(5000))
{
}

LiveDevice::LiveDevice(RunLoop& loop, LiveDeviceSetup setup, std::unique_ptr<LinuxPlatform> platform, std::shared_ptr<CapturedLogSink> captured)
    : Device(loop, make_application(loop, setup, *platform, captured), captured)
    , m_platform(std::move(platform))
{
}

LiveDevice::~LiveDevice()
{
    // The application ends here while m_platform still exists, because members are destroyed only
    // after this body runs.
    end_application();
}

void LiveDevice::announce(std::string const& address)
{
    // Only a SQLite store has a lock to write the address beside; an in-memory store gets nothing.
    if (auto* sqlite = dynamic_cast<SqlitePersistence*>(&store().persistence()))
        sqlite->announce(address);
}

}
