// The microphone of a real take is the sound server's default source. The
// test starts a private PulseAudio daemon with a null sink (whose monitor
// is then the default source) and points the process at it; a take made
// with the microphone alone has its sound.

#include "tests/linux_media/media_test_support.h"

#include "platform/linux/gst/capture_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cw::testing {
namespace {

using namespace std::chrono_literals;

// Keeps the take's one finish for the test thread, which waits for it for at most 30 seconds.
class Finished final : public CaptureFileOutputRecordingDelegate {
public:
    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(CaptureMovieFileOutput&, std::string const&, std::optional<CaptureError> const& error) override
    {
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_done = true;
        m_changed.notify_all();
    }
    bool wait(std::optional<CaptureError>& error)
    {
        std::unique_lock lock(m_mutex);
        bool done = m_changed.wait_for(lock, 30s, [&] { return m_done; });
        error = m_error;
        return done;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done { false };
    std::optional<CaptureError> m_error;
};

TEST(PulseMicrophone, ATakeRecordsTheDefaultSourceOfTheSoundServer)
{
    // command -v prints nothing when pulseaudio is not on the path.
    if (run_command("command -v pulseaudio").empty())
        GTEST_SKIP() << "needs pulseaudio";
    TempFolder folder;
    // HOME, XDG_RUNTIME_DIR and PULSE_RUNTIME_PATH all point at the temporary folder, so the
    // private daemon keeps its runtime files there, apart from any sound server already running.
    auto env = "env HOME=" + folder.path() + " XDG_RUNTIME_DIR=" + folder.path() + " PULSE_RUNTIME_PATH=" + folder.path() + " ";
    int status = -1;
    // -n skips the default startup script and -F /dev/null reads an empty one, so only the two
    // loaded modules run: a native socket in the folder with anonymous access, and a null sink
    // named room.
    run_command(env + "pulseaudio --daemonize=yes --exit-idle-time=-1 -n --system=no --use-pid-file=yes -F /dev/null"
            + " --load='module-native-protocol-unix socket=" + folder.file("native") + " auth-anonymous=1'"
            + " --load='module-null-sink sink_name=room' --log-target=file:" + folder.file("server.log") + " >/dev/null 2>&1",
        &status);
    // A non-zero status means the daemon never came up, so there is nothing to stop and the Server
    // guard is not yet made.
    if (status != 0)
        GTEST_SKIP() << "pulseaudio is installed but would not start here";
    // Stops the daemon and points the process back, however the test ends.
    struct Server {
        std::string env;
        std::string saved;
        // Runs at the end of the scope even when an ASSERT returns early. It restores the previous
        // PULSE_SERVER, or unsets it if there was none, and kills the daemon with the same
        // environment so the kill finds that daemon's pid file.
        ~Server()
        {
            if (saved.empty())
                ::unsetenv("PULSE_SERVER");
            else
                ::setenv("PULSE_SERVER", saved.c_str(), 1);
            run_command(env + "pulseaudio --kill >/dev/null 2>&1");
        }
    } server { env, std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "" };
    ::setenv("PULSE_SERVER", ("unix:" + folder.file("native")).c_str(), 1);

    {
        // The inner block destroys the service and session before Server's destructor stops the
        // daemon.
        TempFolder no_cameras;
        gst::CaptureOptions options;
        // An empty device folder leaves no cameras, so the audio device list holds only the sound
        // server's default source.
        options.device_folder = no_cameras.path();
        gst::GstCaptureService service(options);
        auto microphones = service.devices_with_media_type(CaptureMediaType::Audio);
        ASSERT_EQ(microphones.size(), 1u);
        EXPECT_EQ(microphones[0]->unique_id, "pulse:default");

        auto session = service.make_session();
        std::optional<CaptureError> error;
        session->add_input(service.device_input_with_device(microphones[0], error));
        auto output = service.make_movie_file_output();
        // With a one-second cap the take ends by itself, and its finish carries an error whose
        // code is checked below.
        output->set_max_recorded_duration(MediaTime::with_seconds(1.0, 30));
        session->add_output(output);
        session->start_running();
        Finished finished;
        auto alive = std::make_shared<int>();
        output->start_recording_to_output_file_url(folder.file("output.mov"), finished, alive);
        ASSERT_TRUE(finished.wait(error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, -11810) << error->description;
        auto movie = probe(folder.file("output.mov"));
        // A take from the microphone alone has sound but no picture stream, and it lasts about as
        // long as the one-second cap.
        EXPECT_FALSE(movie.video);
        ASSERT_TRUE(movie.audio);
        EXPECT_NEAR(movie.duration, 1.0, 0.3);
    }
}

}
}
