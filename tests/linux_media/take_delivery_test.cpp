// The prompter records every take to the same temporary file: each start
// removes it, and each finish copies it into the saved-video folder. A
// quick second start must not cost the first take, which the back end may
// still be finishing when the file is removed.

#include "tests/linux_media/capture_fixture.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <future>

namespace cw::testing {
namespace {

// Stands in for the application's main queue: the back end posts each
// take's finish here, and the test runs it on its own thread.
class MainQueue {
public:
    void post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_posted.notify_all();
    }
    // Runs the next posted task, waiting for it; false when none came.
    bool run_next()
    {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            if (!m_posted.wait_for(lock, give_up, [&] { return !m_tasks.empty(); }))
                return false;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_tasks;
};

// Keeps each take as the prompter does: a copy of the finished file under
// a name of its own.
class Keeper final : public CaptureFileOutputRecordingDelegate {
public:
    explicit Keeper(TempFolder& folder)
        : m_folder(folder)
    {
    }
    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(CaptureMovieFileOutput&, std::string const& url, std::optional<CaptureError> const& error) override
    {
        auto kept = m_folder.file("kept-" + std::to_string(m_kept.size() + 1) + ".mov");
        std::error_code copy_error;
        std::filesystem::copy_file(url, kept, copy_error);
        EXPECT_FALSE(error.has_value()) << url;
        EXPECT_FALSE(copy_error) << "the finished take is at " << url << " when its finish arrives: " << copy_error.message();
        m_kept.push_back(kept);
    }
    std::vector<std::string> const& kept() const { return m_kept; }

private:
    TempFolder& m_folder;
    std::vector<std::string> m_kept;
};

TEST_F(CaptureTest, AStartThatRemovesTheTemporaryFileWhileTheLastTakeIsFinishingLosesNoTake)
{
    MainQueue main;
    CaptureOptions options;
    options.deliver = [&main](std::function<void()> finish) { main.post(std::move(finish)); };
    make(options);
    set_up_like_prompter();
    session->start_running();
    auto temporary = folder.file("output.mov");
    Keeper keeper(folder);

    output->start_recording_to_output_file_url(temporary, keeper, alive);
    ASSERT_TRUE(wait_recorded(0.5));
    // The back end is held, so the first take is certainly not finished
    // when the presenter stops, switches camera and starts again, and the
    // prompter removes the temporary file.
    std::promise<void> release;
    service->worker().post([held = release.get_future().share()] { held.wait(); });
    output->stop_recording();
    toggle_camera();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    output->start_recording_to_output_file_url(temporary, keeper, alive);
    release.set_value();

    ASSERT_TRUE(main.run_next()) << "the first take's finish";
    ASSERT_TRUE(wait_recorded(0.5));
    output->stop_recording();
    ASSERT_TRUE(main.run_next()) << "the second take's finish";

    ASSERT_EQ(keeper.kept().size(), 2u);
    // The front test camera films a ball on black, the back one colour bars.
    auto first = mean_brightness(keeper.kept()[0], 0.2);
    auto second = mean_brightness(keeper.kept()[1], 0.2);
    ASSERT_TRUE(first && second);
    EXPECT_LT(*first, 60) << "the first take is the front camera's";
    EXPECT_GT(*second, 100) << "the second take is the back camera's";
    std::vector<std::string> left;
    for (auto const& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "kept-1.mov", "kept-2.mov", "output.mov" })) << "no take's own file is left behind";
}

}
}
