// Takes recorded through the GStreamer capture service with its test
// camera. The takes are real movies, read back with ffprobe.

#include "tests/linux_media/capture_fixture.h"

#include <fstream>
#include <sstream>

namespace cw::testing {
namespace {

// One full five-second take, read back: the container, the H.264 codec, the size, a 20/1 frame
// rate, a length within 0.3 s, and AAC sound.
TEST_F(CaptureTest, AFiveSecondTakeIsAQuickTimeMovieOf640x480At20FramesPerSecondWithSound)
{
    make();
    set_up_like_prompter();
    session->start_running();
    auto finish = record(folder.file("output.mov"), 5.0);

    EXPECT_FALSE(finish.error.has_value());
    EXPECT_NE(finish.thread, std::this_thread::get_id()) << "the finish comes on a thread of the back end";
    EXPECT_FALSE(output->is_recording());
    auto movie = probe(folder.file("output.mov"));
    ASSERT_TRUE(movie.readable);
    EXPECT_NE(movie.format.find("mov"), std::string::npos);
    ASSERT_TRUE(movie.video);
    EXPECT_EQ(movie.video->value("codec_name", ""), "h264");
    EXPECT_EQ(movie.video->value("width", 0), 640);
    EXPECT_EQ(movie.video->value("height", 0), 480);
    EXPECT_EQ(movie.frame_rate(), "20/1");
    EXPECT_NEAR(movie.video_duration(), 5.0, 0.3);
    ASSERT_TRUE(movie.audio);
    EXPECT_EQ(movie.audio->value("codec_name", ""), "aac");
}

// The niceness of each thread of this process.
std::vector<int> thread_niceness()
{
    std::vector<int> values;
    for (auto const& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // Field 19, counted after the command name in parentheses.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        // Each pass reads one field, 3 through 19, so `field` ends up holding the nice value; a
        // shorter line leaves its last field there.
        for (int i = 3; i <= 19 && fields >> field; ++i) { }
        values.push_back(std::stoi(field));
    }
    return values;
}

// Niceness is read while the take records, so the encoding threads exist; at least two of them
// must be at 10.
TEST_F(CaptureTest, PicturesAreEncodedOnNicerThreadsThanTheRestOfTheProgram)
{
    make();
    set_up_like_prompter();
    session->start_running();
    start(folder.file("output.mov"));
    ASSERT_TRUE(wait_recorded(0.5));
    auto niceness = thread_niceness();
    output->stop_recording();
    finishes.wait_for(1);

    // The take's encoder and the preview's.
    EXPECT_GE(std::count(niceness.begin(), niceness.end(), 10), 2);
}

// With a 3 s cap the take ends by itself. It gives one finish whose error carries code -11810 yet
// marks the recording as finished, and a movie of about 3 s.
TEST_F(CaptureTest, TheLengthLimitEndsTheTakeWithAFinishedFileAndTheSuccessFlag)
{
    make();
    set_up_like_prompter(3.0);
    session->start_running();
    start(folder.file("output.mov"));
    auto all = finishes.wait_for(1);

    ASSERT_EQ(all.size(), 1u);
    ASSERT_TRUE(all[0].error.has_value());
    EXPECT_EQ(all[0].error->code, -11810);
    EXPECT_EQ(all[0].error->recording_successfully_finished, std::optional(true));
    EXPECT_FALSE(output->is_recording());
    auto movie = probe(folder.file("output.mov"));
    ASSERT_TRUE(movie.video);
    EXPECT_NEAR(movie.video_duration(), 3.0, 0.3);
    // Stopping after the limit is harmless and delivers nothing more.
    output->stop_recording();
    // Waits a full second for a second finish that must not come.
    EXPECT_EQ(finishes.wait_for(2, 1s).size(), 1u);
}

// The second take is stopped and the third started right away, without waiting for the second's
// finish. Three finishes must still come, and the last two must name their own files in start
// order.
TEST_F(CaptureTest, TwoRunsGiveTwoFilesEvenWhenTheSecondStartsBeforeTheFirstIsFinished)
{
    make();
    set_up_like_prompter();
    session->start_running();
    record(folder.file("first.mov"), 1.0);
    start(folder.file("second.mov"));
    ASSERT_TRUE(wait_recorded(0.5));
    output->stop_recording();
    start(folder.file("third.mov"));
    ASSERT_TRUE(wait_recorded(0.5));
    output->stop_recording();
    auto all = finishes.wait_for(3);

    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].url);
        EXPECT_FALSE(all[i].error.has_value());
        auto movie = probe(all[i].url);
        ASSERT_TRUE(movie.video);
        // Each take recorded at least 0.5 s, so 0.4 leaves margin below the shortest length.
        EXPECT_GT(movie.video_duration(), 0.4);
    }
    EXPECT_EQ(all[1].url, folder.file("second.mov"));
    EXPECT_EQ(all[2].url, folder.file("third.mov"));
}

TEST_F(CaptureTest, TheCameraToggleChangesTheNextTake)
{
    make();
    set_up_like_prompter();
    session->start_running();
    record(folder.file("front.mov"), 1.0);
    toggle_camera();
    record(folder.file("back.mov"), 1.0);

    // The front test camera films a ball on black, the back one colour bars.
    auto front = mean_brightness(folder.file("front.mov"), 0.5);
    auto back = mean_brightness(folder.file("back.mov"), 0.5);
    ASSERT_TRUE(front && back);
    // The dark front picture must be under 60 and the bars over 100, both sampled at 0.5 s.
    EXPECT_LT(*front, 60);
    EXPECT_GT(*back, 100);
    EXPECT_EQ(probe(folder.file("back.mov")).frame_rate(), "20/1");
}

// Camera access is refused and sound granted. The camera input fails with code -11852, so the
// set-up goes on without it, the output has no video connection, and the take holds sound only.
TEST_F(CaptureTest, ARefusedCameraRecordsSoundOnly)
{
    CaptureOptions options;
    options.access = [](CaptureMediaType type) { return type == CaptureMediaType::Audio ? gst::CaptureAccess::Granted : gst::CaptureAccess::Refused; };
    make(options);
    std::optional<CaptureError> error;
    EXPECT_FALSE(service->device_input_with_device(camera_at(CaptureDevicePosition::Front), error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -11852);

    set_up_like_prompter();
    EXPECT_EQ(output->connection_with_media_type(CaptureMediaType::Video), nullptr);
    session->start_running();
    auto finish = record(folder.file("output.mov"), 1.0);

    EXPECT_FALSE(finish.error.has_value());
    auto movie = probe(folder.file("output.mov"));
    EXPECT_FALSE(movie.video.has_value());
    ASSERT_TRUE(movie.audio.has_value());
    EXPECT_GT(movie.duration, 0.8);
    EXPECT_TRUE(service->preview()->latest().jpeg.empty()) << "no camera, no preview picture";
}

TEST_F(CaptureTest, ACameraNotYetDecidedFilmsFromTheFirstTakeAfterAccessIsGranted)
{
    std::atomic<gst::CaptureAccess> camera_access { gst::CaptureAccess::Undecided };
    CaptureOptions options;
    options.access = [&](CaptureMediaType type) { return type == CaptureMediaType::Video ? camera_access.load() : gst::CaptureAccess::Granted; };
    make(options);
    set_up_like_prompter();
    // Undecided still gives an input, so the first take records sound only and the take after the
    // grant has pictures.
    ASSERT_TRUE(camera) << "an input for a camera not yet decided";
    session->start_running();
    record(folder.file("before.mov"), 0.5);
    camera_access = gst::CaptureAccess::Granted;
    record(folder.file("after.mov"), 0.5);

    auto before = probe(folder.file("before.mov"));
    EXPECT_FALSE(before.video) << "no picture before the answer";
    EXPECT_TRUE(before.audio);
    auto after = probe(folder.file("after.mov"));
    EXPECT_TRUE(after.video);
    EXPECT_EQ(after.frame_rate(), "20/1");
}

TEST_F(CaptureTest, RecordingThatCannotStartFinishesAtOnceWithoutTheSuccessFlag)
{
    make();
    set_up_like_prompter();
    struct Case {
        char const* name;
        bool running;
        bool file_exists;
        int code;
    };
    // The cases run in this order on one session: the first needs the session not yet running, and
    // the second starts it and leaves it running. Each start must finish at once with its code and
    // with the success flag false.
    for (auto const& test : { Case { "session not running", false, false, -11803 }, Case { "file already there", true, true, -11823 } }) {
        SCOPED_TRACE(test.name);
        if (test.running)
            session->start_running();
        auto path = folder.file(std::string(test.name) + ".mov");
        if (test.file_exists)
            std::fclose(std::fopen(path.c_str(), "w"));
        auto before = finishes.wait_for(0).size();
        start(path);
        auto all = finishes.wait_for(before + 1);
        ASSERT_EQ(all.size(), before + 1);
        ASSERT_TRUE(all.back().error);
        EXPECT_EQ(all.back().error->code, test.code);
        EXPECT_EQ(all.back().error->recording_successfully_finished, std::optional(false));
        EXPECT_FALSE(output->is_recording());
    }
}

TEST_F(CaptureTest, TheRunningSessionShowsALivePreviewThatStopsWithIt)
{
    make();
    set_up_like_prompter();
    auto feed = service->preview();
    session->start_running();
    // Sequence 0 waits for any first frame; FF D8 is how every JPEG picture starts.
    auto frame = feed->wait_for_newer(0, give_up);
    ASSERT_GE(frame.jpeg.size(), 2u);
    EXPECT_EQ(frame.jpeg.substr(0, 2), "\xFF\xD8") << "a JPEG picture";
    // The preview goes on while a take records, and after it.
    start(folder.file("output.mov"));
    ASSERT_TRUE(wait_recorded(0.3));
    // Waiting for a sequence newer than the latest shows that frames keep coming, not just that an
    // old one remains.
    frame = feed->wait_for_newer(feed->latest().sequence, give_up);
    EXPECT_FALSE(frame.jpeg.empty());
    output->stop_recording();
    finishes.wait_for(1);
    frame = feed->wait_for_newer(feed->latest().sequence, give_up);
    EXPECT_FALSE(frame.jpeg.empty());

    session->stop_running();
    // Stopping is handed to the worker; the feed empties once it is done.
    auto until = std::chrono::steady_clock::now() + give_up;
    // Polls for up to give_up, waiting at most one second at a time, until the feed's picture is
    // emptied.
    while (!feed->latest().jpeg.empty() && std::chrono::steady_clock::now() < until)
        feed->wait_for_newer(feed->latest().sequence, 1s);
    EXPECT_TRUE(feed->latest().jpeg.empty());
}

}
}

namespace cw::testing {
namespace {

// With an empty device folder there are no cameras, and a null device gives no input but an error.
// The number of sound devices follows whether a sound server answers; when one does, the rest is
// skipped because it needs no sound at all.
TEST(CaptureWithoutDevices, NoCameraAndNoSoundServerGiveEmptyListsAndATakeThatFailsCleanly)
{
    TempFolder no_devices;
    std::vector<std::string> lines;
    gst::CaptureOptions options;
    options.device_folder = no_devices.path();
    options.log = [&](std::string const& line) { lines.push_back(line); };
    std::string server;
    bool has_sound_server = gst::pulse_source_available(server);
    GstCaptureService service(options);

    EXPECT_TRUE(service.devices_with_media_type(CaptureMediaType::Video).empty());
    EXPECT_EQ(service.default_device_with_media_type(CaptureMediaType::Video), nullptr);
    std::optional<CaptureError> error;
    EXPECT_EQ(service.device_input_with_device(nullptr, error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(service.devices_with_media_type(CaptureMediaType::Audio).size(), has_sound_server ? 1u : 0u);
    if (has_sound_server)
        return;
    // Without a sound server the service logs exactly this one line.
    EXPECT_EQ(lines, std::vector<std::string> { "Capture: no sound server answers; takes are recorded without sound" });

    // A session without any input runs, and a take in it fails at once.
    auto session = service.make_session();
    auto output = service.make_movie_file_output();
    session->add_output(output);
    session->start_running();
    FinishLog finishes;
    auto alive = std::make_shared<int>();
    // A session with no inputs still runs, and a take in it must finish once, without the success
    // flag.
    output->start_recording_to_output_file_url(no_devices.file("output.mov"), finishes, alive);
    auto all = finishes.wait_for(1);
    ASSERT_EQ(all.size(), 1u);
    ASSERT_TRUE(all[0].error);
    EXPECT_EQ(all[0].error->recording_successfully_finished, std::optional(false));
}

}
}
