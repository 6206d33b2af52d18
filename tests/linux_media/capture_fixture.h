/*
 * Drives a GStreamer capture service through the steps the prompter takes, so tests can record
 * takes and check what reaches the finish callback. `make` builds the service with its test camera
 * and a silent log. `set_up_like_prompter` then wires the camera, the microphone and a capped
 * movie output into the session. `record` starts a take, polls its recorded length and stops it.
 * Finishes arrive on other threads and are collected under a mutex in FinishLog, where tests wait
 * for them, bounded by give_up.
 */
#pragma once

// The GStreamer capture service with its test camera (test patterns and a
// test tone), set up the way the prompter sets up its pipeline, for the
// capture tests. Each wait is for something to happen (a length recorded,
// a finish delivered), bounded only so that a broken pipeline fails the
// test instead of hanging.

#include "tests/linux_media/media_test_support.h"

#include "platform/linux/gst/capture_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cw::testing {

using namespace std::chrono_literals;
using gst::CaptureOptions;
using gst::GstCaptureService;
using gst::GstMovieFileOutput;

inline constexpr auto give_up = 30s;

struct Finish {
    std::string url;
    std::optional<CaptureError> error;
    std::thread::id thread;
};

// Delegate that stores every finish with the thread it came on, and wakes waiters once the lock is
// released.
class FinishLog final : public CaptureFileOutputRecordingDelegate {
public:
    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(CaptureMovieFileOutput&, std::string const& url, std::optional<CaptureError> const& error) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_finishes.push_back({ url, error, std::this_thread::get_id() });
        }
        m_changed.notify_all();
    }
    // The finishes once there are `count` of them (fewer after the wait).
    std::vector<Finish> wait_for(std::size_t count, std::chrono::seconds timeout = give_up)
    {
        std::unique_lock lock(m_mutex);
        // With count 0 this returns at once, which `record` uses to count the finishes so far;
        // callers get a copy they can keep.
        m_changed.wait_for(lock, timeout, [&] { return m_finishes.size() >= count; });
        return m_finishes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Finish> m_finishes;
};

class CaptureTest : public ::testing::Test {
protected:
    // Whatever the caller passes, the test camera is used and log lines are dropped.
    void make(CaptureOptions options = {})
    {
        options.test_camera = true;
        options.log = [](std::string const&) { };
        service = std::make_unique<GstCaptureService>(std::move(options));
        session = service->make_session();
    }

    CaptureDeviceRef camera_at(CaptureDevicePosition position)
    {
        for (auto const& device : service->devices_with_media_type(CaptureMediaType::Video))
            if (device->position == position)
                return device;
        return nullptr;
    }

    // What the prompter does when it loads: the front camera, the
    // microphone, a capped output at 20 frames per second, 640×480.
    void set_up_like_prompter(double max_seconds = 60)
    {
        std::optional<CaptureError> error;
        // A refused camera gives no input, and the set-up goes on with sound only, which the
        // refused-camera test relies on.
        camera = service->device_input_with_device(camera_at(CaptureDevicePosition::Front), error);
        if (camera && session->can_add_input(*camera))
            session->add_input(camera);
        if (auto microphone = service->device_input_with_device(service->default_device_with_media_type(CaptureMediaType::Audio), error))
            session->add_input(microphone);
        output = service->make_movie_file_output();
        output->set_max_recorded_duration(MediaTime::with_seconds(max_seconds, 30));
        output->set_min_free_disk_space_limit(1'048'576);
        if (session->can_add_output(*output))
            session->add_output(output);
        // Runs after the output is added, since the frame duration is set on the output's video
        // connection; with no camera there is no connection and nothing is set.
        set_twenty_frames_per_second();
        // Medium is set first, so a session that refuses 640×480 still has a preset.
        session->set_session_preset(session_preset::medium);
        if (session->can_set_session_preset(session_preset::vga_640x480))
            session->set_session_preset(session_preset::vga_640x480);
    }

    void set_twenty_frames_per_second()
    {
        if (auto* connection = output->connection_with_media_type(CaptureMediaType::Video)) {
            connection->set_video_min_frame_duration(MediaTime::make(1, 20));
            connection->set_video_max_frame_duration(MediaTime::make(1, 20));
        }
    }

    void toggle_camera()
    {
        auto target = camera->device->position == CaptureDevicePosition::Front ? CaptureDevicePosition::Back : CaptureDevicePosition::Front;
        std::optional<CaptureError> error;
        auto next = service->device_input_with_device(camera_at(target), error);
        ASSERT_TRUE(next);
        // The inputs are swapped between begin and commit, and the frame duration is set again
        // afterwards so the next take keeps 20 frames per second.
        session->begin_configuration();
        session->remove_input(*camera);
        ASSERT_TRUE(session->can_add_input(*next));
        session->add_input(next);
        camera = next;
        set_twenty_frames_per_second();
        session->commit_configuration();
    }

    void start(std::string const& path)
    {
        output->start_recording_to_output_file_url(path, finishes, alive);
    }

    bool wait_recorded(double seconds)
    {
        auto gst = std::static_pointer_cast<GstMovieFileOutput>(output);
        auto until = std::chrono::steady_clock::now() + give_up;
        // Polls every 20 ms; false means the length was not reached within give_up.
        while (gst->recorded_duration().seconds() < seconds) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // Records a take of about `seconds` and waits for its finish.
    Finish record(std::string const& path, double seconds)
    {
        // If no new finish arrives, the check fails and an empty Finish is returned.
        auto before = finishes.wait_for(0).size();
        start(path);
        EXPECT_TRUE(wait_recorded(seconds));
        output->stop_recording();
        auto all = finishes.wait_for(before + 1);
        EXPECT_EQ(all.size(), before + 1);
        return all.size() > before ? all.back() : Finish {};
    }

    // Members are destroyed in reverse order, so the camera, output and session go before the
    // service, and the FinishLog outlives all of them.
    TempFolder folder;
    FinishLog finishes;
    std::shared_ptr<int> alive { std::make_shared<int>() };
    std::unique_ptr<GstCaptureService> service;
    std::unique_ptr<CaptureSession> session;
    CaptureMovieFileOutputRef output;
    CaptureDeviceInputRef camera;
};

}
