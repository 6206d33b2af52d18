#include "sim_device.h"

#include "platform/linux/document_reading.h"
#include "platform/linux/sqlite_persistence.h"

#include <stdexcept>

namespace cw {

static std::unique_ptr<Application> make_application(RunLoop& loop, SimDeviceOptions& options, sim::SimPlatform& platform, std::shared_ptr<CapturedLogSink> const& log)
{
    platform.peers->join_air(options.air);
    platform.watch->set_supported(options.watch_supported);
    // Documents are read by the real readers, answering on the simulated
    // platform queue so the driver stays in step with virtual time.
    platform.documents->reader = read_document;
    ApplicationSetup setup;
    setup.window_size = options.window_size;
    setup.idiom = options.idiom;
    setup.device_name = options.device_name;
    std::unique_ptr<Persistence> persistence;
    if (options.data_dir) {
        setup.paths = Paths::resolve(options.data_dir);
        setup.paths.ensure_folders();
        auto sqlite = std::make_unique<SqlitePersistence>(setup.paths.store_file(), [log](std::string const& line) { log->write(line); });
        // Another program on the folder, or a file from a newer version:
        // refuse to run on it rather than show an empty library.
        if (sqlite->status() == SqlitePersistence::Status::HeldElsewhere || sqlite->status() == SqlitePersistence::Status::NewerFormat)
            throw std::runtime_error(sqlite->failure());
        persistence = std::move(sqlite);
    } else {
        setup.paths = Paths { "/nonexistent-cuewright-data" };
        persistence = std::make_unique<MemoryPersistence>(std::move(options.store));
    }
    return std::make_unique<Application>(loop, std::move(persistence), setup, [log, &platform](AppContext& context) {
        context.log.add_sink(log);
        platform.install(context);
    });
}

SimDevice::SimDevice(RunLoop& loop, SimDeviceOptions options)
    : SimDevice(loop, std::move(options), std::make_unique<sim::SimPlatform>(), std::make_shared<CapturedLogSink>())
{
}

SimDevice::SimDevice(RunLoop& loop, SimDeviceOptions options, std::unique_ptr<sim::SimPlatform> platform, std::shared_ptr<CapturedLogSink> log)
    : Device(loop, make_application(loop, options, *platform, log), log)
    , m_platform(std::move(platform))
{
    // Tests read what each operation wrote from launch on.
    context().defaults.keep_journal(true);
}

SimDevice::~SimDevice()
{
    end_application();
}

void SimDevice::settle()
{
    do {
        m_platform->queue.drain();
        run_pending_on_virtual_time();
    } while (!m_platform->queue.empty());
}

}
