// Filming the presenter while a script runs: the pipeline built at load,
// recording runs, the finished takes and the camera toggle.

#include "videos_fixture.h"

#include <regex>

namespace cw::testing {
namespace {

using sim::SimCameras;

// Adds recording helpers to the video fixture: a log slice starting at a given line, and the movie
// output created last by the simulated capture service. Because the output is taken from the back
// of the list, call output() only after a prompter has built its pipeline.
class Recording : public VideosTest {
protected:
    std::vector<std::string> lines_from(std::string const& first)
    {
        // Returns the log from the first line exactly equal to first up to the end. If no line
        // matches, the result is empty, so size checks fail rather than index out of range.
        auto lines = device->log().lines();
        auto it = std::find(lines.begin(), lines.end(), first);
        return { it, lines.end() };
    }
    sim::SimMovieFileOutput& output() { return *platform().capture->outputs().back(); }
};

TEST_F(Recording, LoadBuildsThePipelineInOrder)
{
    launch();
    auto& prompter = open_prompter();
    auto lines = lines_from("Setting up capture session");
    // The two frame-duration lines come in this order: 1/30 is logged first and 1/20 after it. The
    // later checks and the camera-toggle test expect 1/20, which is 20 frames a second.
    std::vector<std::string> expected {
        "Setting up capture session",
        "Adding video input",
        "Adding audio input",
        "Adding video preview layer",
        "Adding movie file output",
        "Video frame durations: min 1/30, max 1/30",
        "Video frame durations: min 1/20, max 1/20",
        "Setting image quality",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);

    auto const& capture = prompter.recording().capture();
    auto inputs = capture.session->inputs();
    ASSERT_EQ(inputs.size(), 2u);
    // The back camera is listed first, but the front one is chosen.
    EXPECT_EQ(inputs[0]->device->position, CaptureDevicePosition::Front) << "the front camera, though the back one is listed first";
    EXPECT_EQ(inputs[1]->device->media_type, CaptureMediaType::Audio);
    EXPECT_EQ(capture.session->session_preset(), session_preset::vga_640x480);
    EXPECT_FALSE(capture.session->is_running());
    EXPECT_EQ(capture.preview_layer->orientation, CaptureVideoOrientation::Portrait);
    EXPECT_EQ(capture.preview_layer->video_gravity, LayerVideoGravity::ResizeAspectFill);
    // 1800 / 30 is a 60-second cap on each take; the limits test below relies on this value. The
    // free-disk limit is 1 MiB (1,048,576 bytes).
    EXPECT_EQ(capture.movie_output->max_recorded_duration(), MediaTime::make(1800, 30));
    EXPECT_EQ(capture.movie_output->min_free_disk_space_limit(), 1'048'576);
    auto* connection = capture.movie_output->connection_with_media_type(CaptureMediaType::Video);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->video_orientation(), CaptureVideoOrientation::Portrait);
}

TEST_F(Recording, MissingOrRefusedCamerasLeaveAnAudioOnlyPipeline)
{
    struct Case {
        char const* name;
        SimCameras cameras;
        bool access;
        char const* line;
    };
    // Whether the camera is missing or access is refused, the line after "Adding video input"
    // names the failure, and the audio input is still added next.
    for (auto const& c : std::vector<Case> {
             { "back camera only", SimCameras::BackOnly, true, "Couldn't create video capture device" },
             { "no camera", SimCameras::None, true, "Couldn't create video capture device" },
             { "camera access refused", SimCameras::FrontAndBack, false, "Couldn't create video input" },
         }) {
        SCOPED_TRACE(c.name);
        launch();
        platform().capture->set_cameras(c.cameras);
        if (!c.access)
            platform().permissions->set_camera_status(AuthorizationStatus::Denied);
        auto& prompter = open_prompter();
        auto lines = lines_from("Adding video input");
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[1], c.line);
        EXPECT_EQ(lines[2], "Adding audio input");
        auto inputs = prompter.recording().capture().session->inputs();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0]->device->media_type, CaptureMediaType::Audio);
        // With no video input there is no video connection, so the frame-duration line is never
        // logged.
        EXPECT_FALSE(logged("Video frame durations: min 1/30, max 1/30")) << "no camera, no video connection";

        // Recording still works with the microphone alone.
        run_for(3);
        // A microphone-only pipeline still writes one take to the folder.
        EXPECT_EQ(saved().size(), 1u);
        device.reset();
        std::filesystem::remove_all(std::filesystem::path(folder()));
    }
}

TEST_F(Recording, ARefusedMicrophoneGivesNoSoundInput)
{
    launch();
    // The refusal is set before the prompter opens, because the inputs are added when it loads.
    platform().permissions->set_record_permission(RecordPermission::Denied);
    auto& prompter = open_prompter();
    auto inputs = prompter.recording().capture().session->inputs();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->device->media_type, CaptureMediaType::Video);
}

TEST_F(Recording, ThePresetFallsBackToMediumWhere640x480IsNotOffered)
{
    launch();
    // The capture service is set to not offer 640x480, so the session falls back to the medium
    // preset.
    platform().capture->supports_640x480 = false;
    EXPECT_EQ(open_prompter().recording().capture().session->session_preset(), session_preset::medium);
}

TEST_F(Recording, ARunShowsThePreviewAndKeepsAGoodTake)
{
    launch();
    auto& prompter = open_prompter();
    // The saved-takes folder must not exist yet; the check below shows that the first good take
    // creates it.
    ASSERT_FALSE(files::exists(folder()));
    ASSERT_TRUE(device->tap("startButton"));

    auto size = prompter.view().frame.size;
    auto const& layer = *prompter.recording().capture().preview_layer;
    // The preview is 100 by 160 with its origin 100 from the right edge and 200 from the bottom.
    // Its position is the centre: x = width - 100 + 50 and y = height - 200 + 80, which gives
    // width - 50 and height - 120.
    EXPECT_EQ(layer.bounds, (Rect { { size.width - 100, size.height - 200 }, { 100, 160 } }));
    EXPECT_EQ(layer.position, (Point { size.width - 50, size.height - 120 }));
    ASSERT_NE(prompter.recording().capture().camera_view, nullptr);
    EXPECT_EQ(layer.host, prompter.recording().capture().camera_view);
    // The camera view is the first subview, so it is drawn first and sits behind the script text.
    // The text is dimmed to half opacity while recording.
    EXPECT_EQ(prompter.view().subviews().front().get(), prompter.recording().capture().camera_view) << "behind the text";
    EXPECT_TRUE(prompter.recording().capture().session->is_running());
    EXPECT_EQ(prompter.outlets().ScriptTextView->alpha, 0.5);
    auto lines = lines_from("Display the preview layer");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "START RECORDING"), lines.end());

    loop.advance(12.5);
    ASSERT_TRUE(device->tap("stopButton"));
    // Stopping takes the preview layer off its host but leaves the session running.
    EXPECT_EQ(layer.host, nullptr);
    EXPECT_TRUE(prompter.recording().capture().session->is_running()) << "the camera stays on after the first recording";
    device->settle();

    EXPECT_TRUE(logged("didFinishRecordingToOutputFileAtURL - enter"));
    EXPECT_TRUE(logged("didFinishRecordingToOutputFileAtURL - success"));
    EXPECT_EQ(prompter.outlets().ScriptTextView->alpha, 1.0);
    auto names = saved();
    ASSERT_EQ(names.size(), 1u) << "the folder is made by the first good take";
    // A saved take is named video_ followed by an uppercase UUID and .mov.
    EXPECT_TRUE(std::regex_match(names[0], std::regex("video_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.mov")));
    auto movie = read_movie(folder() + "/" + names[0]);
    EXPECT_DOUBLE_EQ(movie.duration, 12.5);
    EXPECT_EQ(movie.fps, 20);
    // 12.5 seconds at 20 frames a second gives 250 frames.
    EXPECT_EQ(movie.frames, 250);
    EXPECT_EQ(movie.camera, "front");
    EXPECT_TRUE(files::exists(temporary_take())) << "the temporary take stays until the next start";
}

TEST_F(Recording, TwoRunsInARowMakeTwoFiles)
{
    launch();
    auto& prompter = open_prompter();
    run_for(3);
    run_for(4);
    auto names = saved();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    // Durations are sorted first, because saved() is not guaranteed to list takes in recording
    // order.
    std::vector<double> durations { read_movie(folder() + "/" + names[0]).duration, read_movie(folder() + "/" + names[1]).duration };
    std::sort(durations.begin(), durations.end());
    EXPECT_EQ(durations, (std::vector<double> { 3, 4 }));
    EXPECT_EQ(output().recordings_started(), 2);
    auto lines = device->log().lines();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](auto const& line) { return line.starts_with("Error removing previous output file"); }));
    // Each start adds a new CameraView container and the earlier one stays, so two runs leave two.
    EXPECT_EQ(std::count_if(prompter.view().subviews().begin(), prompter.view().subviews().end(), [](auto const& view) { return view->name == "CameraView"; }), 2)
        << "each start adds a container; the earlier one stays, empty";
}

TEST_F(Recording, AStartBeforeTheLastTakeIsDeliveredLosesNeither)
{
    launch();
    open_prompter();
    ASSERT_TRUE(device->tap("startButton"));
    loop.advance(3);
    // Stop and start again at once: the second start clears the temporary
    // file while the platform still holds the first take's finish.
    auto press = [&](char const* name) {
        auto* button = dynamic_cast<Button*>(device->find(name));
        // An ASSERT inside a lambda only returns from the lambda, so a missing button fails the
        // test while the test body keeps running.
        ASSERT_NE(button, nullptr) << name;
        button->tap();
    };
    press("stopButton");
    press("startButton");
    loop.advance(4);
    ASSERT_TRUE(device->tap("stopButton"));

    auto names = saved();
    ASSERT_EQ(names.size(), 2u);
    std::vector<double> durations { read_movie(folder() + "/" + names[0]).duration, read_movie(folder() + "/" + names[1]).duration };
    std::sort(durations.begin(), durations.end());
    // If the second start's clearing of the temporary file had reached the first take, one of the
    // saved takes would not last 3 seconds.
    EXPECT_EQ(durations, (std::vector<double> { 3, 4 })) << "each take keeps its own picture";
    auto lines = device->log().lines();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](auto const& line) { return line.starts_with("Error copying video"); }));
}

TEST_F(Recording, LimitsEndTheTakeButNotThePrompting)
{
    struct Case {
        char const* name;
        std::optional<std::int64_t> free_disk;
        double expected_seconds;
    };
    // 250,000 bytes a second: 10 s of room above the 1 MiB limit.
    auto ten_seconds = 1'048'576 + 10 * sim::SimCaptureService::bytes_per_second;
    // With no disk limit the 60-second cap ends the take. Each case then runs on until 75 seconds
    // in total before stop, for example 61 + 14 or 11 + 64, so the prompt must outlast the take.
    for (auto const& c : std::vector<Case> {
             { "a 75-second run keeps 60 seconds", std::nullopt, 60 },
             { "low disk space ends it early", ten_seconds, 10 },
         }) {
        SCOPED_TRACE(c.name);
        launch({ ScriptSeed { .text = long_text(), .recording = true } });
        platform().capture->free_disk_space = c.free_disk;
        auto& prompter = open_prompter();
        ASSERT_TRUE(device->tap("startButton"));
        loop.advance(c.expected_seconds + 1);
        device->settle();
        // One second past the expected end, the output has stopped while the script still scrolls.
        EXPECT_FALSE(output().is_recording());
        EXPECT_EQ(prompter.outlets().ScriptTextView->alpha, 1.0) << "the kept take lifts the dimming at once";
        EXPECT_TRUE(prompter.run().engine().has_tick_source()) << "prompting goes on";
        loop.advance(75 - c.expected_seconds - 1);
        ASSERT_TRUE(device->tap("stopButton"));
        device->settle();
        auto names = saved();
        ASSERT_EQ(names.size(), 1u);
        // The saved take is exactly as long as the limit that ended it, not as long as the whole
        // 75-second run.
        EXPECT_DOUBLE_EQ(read_movie(folder() + "/" + names[0]).duration, c.expected_seconds);
        device.reset();
        std::filesystem::remove_all(std::filesystem::path(folder()));
    }
}

TEST_F(Recording, OnlyATakeFlaggedUnfinishedIsDropped)
{
    struct Case {
        char const* name;
        std::optional<CaptureError> error;
        bool kept;
    };
    // Only an error whose finished flag is explicitly false drops the take. Code 0, a limit stop
    // flagged true, and an error with no flag at all are all kept.
    for (auto const& c : std::vector<Case> {
             { "no error", std::nullopt, true },
             { "error code 0", CaptureError { 0, "", false }, true },
             { "finished at a limit", CaptureError { -11810, "Recording Stopped", true }, true },
             { "error without the flag", CaptureError { -11800, "Unknown", std::nullopt }, true },
             { "not finished", CaptureError { -11800, "Interrupted", false }, false },
         }) {
        SCOPED_TRACE(c.name);
        launch();
        auto& prompter = open_prompter();
        auto take = temporary_take();
        files::write(take, sim::encode_test_movie({ 5, 100, 20, "front" }));
        // The text is dimmed by hand first, so a kept take shows by raising it back to full
        // opacity.
        prompter.outlets().ScriptTextView->alpha = 0.5;
        // Calls the finish callback directly with a planted temporary file, so each error case is
        // handled without a real recording.
        scriptViewControllerTestApi(prompter).recording().captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(output(), take, c.error);
        device->settle();
        EXPECT_EQ(saved().size(), c.kept ? 1u : 0u);
        EXPECT_EQ(logged("didFinishRecordingToOutputFileAtURL - success"), c.kept);
        EXPECT_EQ(prompter.outlets().ScriptTextView->alpha, c.kept ? 1.0 : 0.5);
        // The temporary file stays whether or not the take is kept.
        EXPECT_TRUE(files::exists(take));
        device.reset();
        std::filesystem::remove_all(std::filesystem::path(folder()));
    }
}

TEST_F(Recording, AFailedCopyIsOnlyLogged)
{
    launch();
    auto& prompter = open_prompter();
    // Points the finish callback at a file that does not exist, so the copy fails. The failure is
    // only logged and nothing is saved.
    scriptViewControllerTestApi(prompter).recording().captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(output(), temporary_take() + ".missing", std::nullopt);
    device->settle();
    auto lines = device->log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto const& line) { return line.starts_with("Error copying video to app directory: "); }));
    EXPECT_TRUE(saved().empty());
}

TEST_F(Recording, TheCameraToggleAlternatesOnlyWithTwoCameras)
{
    launch();
    platform().capture->set_cameras(SimCameras::BackOnly);
    auto& single = open_prompter();
    // With only the back camera, pressing the toggle does nothing, not even logging.
    single.CameraToggleButtonPressed();
    EXPECT_FALSE(logged("Toggle camera"));
    device.reset();

    launch();
    auto& prompter = open_prompter();
    auto* session = dynamic_cast<sim::SimCaptureSession*>(prompter.recording().capture().session.get());
    ASSERT_NE(session, nullptr);
    // The toggle is a control on the prompter, tapped like any other.
    for (auto expected : { CaptureDevicePosition::Back, CaptureDevicePosition::Front, CaptureDevicePosition::Back }) {
        ASSERT_TRUE(device->tap("cameraToggleButton"));
        EXPECT_EQ(prompter.recording().capture().video_input->device->position, expected);
        EXPECT_EQ(session->camera_position(), expected);
        auto* connection = prompter.recording().capture().movie_output->connection_with_media_type(CaptureMediaType::Video);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->video_min_frame_duration(), MediaTime::make(1, 20)) << "still 20 frames per second";
        EXPECT_EQ(connection->video_max_frame_duration(), MediaTime::make(1, 20));
    }
    // Three committed configurations match the three taps.
    EXPECT_EQ(session->configurations_committed(), 3);
    run_for(2);
    ASSERT_EQ(saved().size(), 1u);
    // A take recorded after the last toggle was filmed with the back camera.
    EXPECT_EQ(read_movie(folder() + "/" + saved()[0]).camera, "back");
}

TEST_F(Recording, AScriptWithoutRecordingAfterARecordingOne)
{
    // The first script records and the second does not. Opening the plain script after a filmed
    // run must not carry the camera over.
    launch({ ScriptSeed { .title = "Filmed", .recording = true }, ScriptSeed { .title = "Plain" } });
    open_prompter(0);
    run_for(2);
    device->app().navigation()->pop(false);
    device->settle();
    auto& plain = open_prompter(1);
    ASSERT_TRUE(device->tap("startButton"));
    EXPECT_EQ(plain.outlets().ScriptTextView->alpha, 1.0);
    EXPECT_FALSE(plain.recording().capture().session->is_running());
    EXPECT_EQ(plain.recording().capture().camera_view, nullptr);
}

TEST_F(Recording, ATakeStartedBeforeLeavingIsSaved)
{
    struct Case {
        char const* label;
        bool remote_stop;
    };
    for (auto const& c : { Case { "at a remote's stop", true }, Case { "at the 60-second cap", false } }) {
        SCOPED_TRACE(c.label);
        launch({ ScriptSeed { .text = long_text(), .recording = true } });
        // A weak token shows whether the prompter is still alive after it has been popped off the
        // navigation stack.
        auto alive = open_prompter().weak_token();
        ASSERT_TRUE(device->tap("startButton"));
        auto& out = output();
        ASSERT_TRUE(out.is_recording());
        device->app().navigation()->pop(false);
        device->settle();
        // Ten seconds after leaving, the take is still recording and the screen is still held.
        loop.advance(10);
        device->settle();
        EXPECT_TRUE(out.is_recording()) << "leaving ends nothing";
        EXPECT_FALSE(alive.expired());
        if (c.remote_stop) {
            platform().watch->send_message(Record { { "command", "STOP" } }, true);
            device->settle();
        } else {
            // 10 + 55 = 65 seconds, past the 60-second cap, so the cap ends the take.
            loop.advance(55);
            device->settle();
        }
        EXPECT_FALSE(out.is_recording());
        EXPECT_EQ(saved().size(), 1u);
        EXPECT_TRUE(logged("didFinishRecordingToOutputFileAtURL - success"));
        // A take held to the cap outlives the text's run: once both have
        // ended, nothing holds the screen.
        if (!c.remote_stop) {
            // The text's run is still going, so a remote STOP is needed before nothing holds the
            // screen.
            platform().watch->send_message(Record { { "command", "STOP" } }, true);
            device->settle();
        }
        EXPECT_TRUE(alive.expired());
        device.reset();
        std::filesystem::remove_all(std::filesystem::path(folder()));
    }
}

}
}
