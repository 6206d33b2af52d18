// The figures of recording with the GStreamer back end, with the test
// camera (takes are 640×480 at 20 frames per second, as the prompter
// records them):
//
// - preview_at_two_seconds: what the gallery pays per cell: open the take,
//   read its length, decode and encode its picture at 2 s. Target: at most
//   80 ms.
// - camera_cpu: processor time of the whole process, as a share of one
//   core, while the session only shows its live preview, and while it
//   records a take (the preview goes on). Targets: preview at most 10%,
//   encoding at most 35%.
// - take_start: from the start of a take to its first recorded picture
//   or sound (the session's camera restarts for a take).
// - sixty_second_take: the size of a take that the 60-second limit ends.
//   Target: at most 8 MB.
//
// The live figures run in real time (a take takes as long as it lasts),
// for each test camera (camera:2 is the front one, a ball moving on black,
// camera:1 the back one, colour bars with noise in a corner, which costs
// the encoder more).

#include "platform/linux/gst/capture_session.h"
#include "platform/linux/gst/media_service.h"
#include "tests/linux_media/media_test_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace cw;
using namespace std::chrono_literals;

double process_cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class Finished final : public CaptureFileOutputRecordingDelegate {
public:
    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(CaptureMovieFileOutput&, std::string const&, std::optional<CaptureError> const&) override
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 120s, [&] { return m_done; });
        m_done = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done { false };
};

gst::CaptureOptions test_camera()
{
    gst::CaptureOptions options;
    options.test_camera = true;
    return options;
}

// A session set up as the prompter sets it up, on the test camera.
struct Rig {
    Rig(double max_seconds, CaptureDevicePosition position)
        : service(test_camera())
        , session(service.make_session())
        , output(service.make_movie_file_output())
    {
        std::optional<CaptureError> error;
        for (auto const& device : service.devices_with_media_type(CaptureMediaType::Video))
            if (device->position == position)
                session->add_input(service.device_input_with_device(device, error));
        session->add_input(service.device_input_with_device(service.default_device_with_media_type(CaptureMediaType::Audio), error));
        output->set_max_recorded_duration(MediaTime::with_seconds(max_seconds, 30));
        output->set_min_free_disk_space_limit(1'048'576);
        session->add_output(output);
        auto* connection = output->connection_with_media_type(CaptureMediaType::Video);
        connection->set_video_min_frame_duration(MediaTime::make(1, 20));
        connection->set_video_max_frame_duration(MediaTime::make(1, 20));
        session->set_session_preset(session_preset::vga_640x480);
    }

    testing::TempFolder folder;
    gst::GstCaptureService service;
    std::unique_ptr<CaptureSession> session;
    CaptureMovieFileOutputRef output;
    Finished finished;
    std::shared_ptr<int> alive { std::make_shared<int>() };
};

void preview_at_two_seconds(benchmark::State& state)
{
    testing::TempFolder folder;
    auto path = folder.file("take.mov");
    if (!testing::make_movie(path, 200)) {
        state.SkipWithError("could not make a movie");
        return;
    }
    gst::GstMediaService media;
    for (auto _ : state) {
        auto asset = media.asset_with_url(path);
        if (asset->duration() < MediaTime::make(2, 1)) {
            state.SkipWithError("the movie is too short");
            break;
        }
        std::string error;
        auto image = media.image_generator_with_asset(asset)->copy_image_at_time(MediaTime::make(2, 1), nullptr, error);
        if (!image) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(preview_at_two_seconds)->Unit(benchmark::kMillisecond)->Iterations(50);

void camera_cpu(benchmark::State& state)
{
    for (auto _ : state) {
        Rig rig(60, static_cast<CaptureDevicePosition>(state.range(0)));
        rig.session->start_running();
        std::this_thread::sleep_for(1s);
        auto measure = [](auto seconds) {
            auto cpu = process_cpu_seconds();
            auto wall = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(seconds);
            return (process_cpu_seconds() - cpu) / std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count() * 100;
        };
        state.counters["preview_core_percent"] = measure(10s);
        rig.output->start_recording_to_output_file_url(rig.folder.file("take.mov"), rig.finished, rig.alive);
        std::this_thread::sleep_for(1s);
        state.counters["recording_core_percent"] = measure(10s);
        rig.output->stop_recording();
        rig.finished.wait();
    }
}
BENCHMARK(camera_cpu)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->ArgName("camera")->Arg(2)->Arg(1);

// From the start of a take to its first recorded picture or sound, with
// the session already running (the camera restarts for the take).
void take_start(benchmark::State& state)
{
    Rig rig(60, CaptureDevicePosition::Front);
    rig.session->start_running();
    auto output = std::static_pointer_cast<gst::GstMovieFileOutput>(rig.output);
    int take = 0;
    for (auto _ : state) {
        auto path = rig.folder.file("take" + std::to_string(++take) + ".mov");
        auto started = std::chrono::steady_clock::now();
        rig.output->start_recording_to_output_file_url(path, rig.finished, rig.alive);
        while (output->recorded_duration().value == 0)
            std::this_thread::sleep_for(1ms);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        rig.output->stop_recording();
        rig.finished.wait();
    }
}
BENCHMARK(take_start)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void sixty_second_take(benchmark::State& state)
{
    for (auto _ : state) {
        Rig rig(60, static_cast<CaptureDevicePosition>(state.range(0)));
        rig.session->start_running();
        auto path = rig.folder.file("take.mov");
        rig.output->start_recording_to_output_file_url(path, rig.finished, rig.alive);
        rig.finished.wait();
        auto movie = testing::probe(path);
        std::error_code error;
        state.counters["megabytes"] = static_cast<double>(std::filesystem::file_size(path, error)) / 1e6;
        state.counters["seconds"] = movie.video_duration();
    }
}
BENCHMARK(sixty_second_take)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->ArgName("camera")->Arg(2)->Arg(1);

}

BENCHMARK_MAIN();
