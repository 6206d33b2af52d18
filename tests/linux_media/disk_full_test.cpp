// A take on a nearly full disk. The test runs itself again in a private
// mount namespace with a small tmpfs as the take's folder (which needs
// root); there the take must end by itself when the free space falls
// below the limit, with a finished, readable movie.

#include "tests/linux_media/media_test_support.h"

#include "platform/linux/gst/capture_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace cw::testing {
namespace {

constexpr char folder_variable[] = "CW_SMALL_DISK_FOLDER";

// Keeps the single finish of a take for the test thread to wait on. The flag and the error are
// guarded by the mutex because the finish arrives on another thread.
class OneFinish final : public CaptureFileOutputRecordingDelegate {
public:
    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(CaptureMovieFileOutput&, std::string const&, std::optional<CaptureError> const& error) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_error = error;
            m_done = true;
        }
        // Notifying after the lock is released lets the woken waiter take the lock at once.
        m_changed.notify_all();
    }
    bool wait(std::optional<CaptureError>& error)
    {
        std::unique_lock lock(m_mutex);
        // Gives up after 60 seconds and returns false. The error is copied either way, so after a
        // timeout it is empty.
        bool done = m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_done; });
        error = m_error;
        return done;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done { false };
    std::optional<CaptureError> m_error;
};

TEST(SmallDisk, ATakeEndsEarlyWhenTheDiskFillsAndIsKept)
{
    // unshare --mount and mount need root, so anywhere else the test skips rather than fails.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a private tmpfs";
    TempFolder folder;
    // 1.6 MB of room with a 1 MiB limit leaves a few seconds of take.
    int status = 0;
    // In the shell, $0 is the temporary folder and $1 is this test program, reached through
    // /proc/<pid>/exe. The tmpfs is mounted over the folder inside the private namespace only. The
    // inner run is limited to SmallDiskInside.* and gets the folder through the variable that test
    // reads. A failed mount makes the shell exit with 77.
    auto output = run_command("unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=1600k tmpfs \"$0\" || exit 77; "
                              "CW_SMALL_DISK_FOLDER=\"$0\" exec \"$1\" --gtest_filter=SmallDiskInside.*' '"
            + folder.path() + "' /proc/" + std::to_string(::getpid()) + "/exe 2>&1",
        &status);
    if (status == 77 || output.find("unshare failed") != std::string::npos)
        GTEST_SKIP() << "no private tmpfs here: " << output;
    EXPECT_EQ(status, 0) << output;
    // A skipped inner test reports zero passed tests, so this check requires that the inside test
    // really ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(SmallDiskInside, RecordsUntilTheFreeSpaceLimit)
{
    char const* folder = std::getenv(folder_variable);
    // Without the variable the test was started directly, outside the tmpfs, so it skips.
    if (!folder)
        GTEST_SKIP() << "runs inside SmallDisk's tmpfs only";
    gst::CaptureOptions options;
    options.test_camera = true;
    gst::GstCaptureService service(options);
    auto session = service.make_session();
    std::optional<CaptureError> error;
    for (auto type : { CaptureMediaType::Video, CaptureMediaType::Audio })
        session->add_input(service.device_input_with_device(service.default_device_with_media_type(type), error));
    auto output = service.make_movie_file_output();
    // The 60-second cap is far above the 30 seconds allowed below, so a take that ends within that
    // range was ended by the free-space limit.
    output->set_max_recorded_duration(MediaTime::with_seconds(60, 30));
    output->set_min_free_disk_space_limit(1'048'576);
    session->add_output(output);
    session->set_session_preset(session_preset::vga_640x480);
    session->start_running();

    OneFinish finish;
    auto alive = std::make_shared<int>();
    auto path = std::string(folder) + "/output.mov";
    output->start_recording_to_output_file_url(path, finish, alive);
    ASSERT_TRUE(finish.wait(error));
    // The take ends with an error value that still marks the recording as successfully finished.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, -11807);
    EXPECT_EQ(error->recording_successfully_finished, std::optional(true));
    auto movie = probe(path);
    ASSERT_TRUE(movie.video) << "the take is a finished movie";
    // More than a second of pictures shows the take recorded before it stopped. Under 30 seconds
    // shows it stopped well before the duration cap.
    EXPECT_GT(movie.video_duration(), 1.0);
    EXPECT_LT(movie.video_duration(), 30.0);
}

}
}
