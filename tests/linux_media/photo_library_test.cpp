// Saving a take to the presenter's videos folder.

#include "tests/linux_media/media_test_support.h"

#include "platform/linux/gst/photo_library.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace cw::testing {
namespace {

// What one save reported, together with the thread its completion ran on.
struct Outcome {
    bool success { false };
    std::string error;
    std::thread::id thread;
};

// Blocks until the library calls back, or for at most 30 seconds. If no call comes, the outcome is
// a failure with the reason "no completion".
Outcome save(gst::FolderPhotoLibrary& library, std::string const& file)
{
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Outcome> outcome;
    library.perform_changes_creating_video_asset_from_file_url(file, [&](bool success, std::string const& error) {
        std::lock_guard lock(mutex);
        outcome = Outcome { success, error, std::this_thread::get_id() };
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(30), [&] { return outcome.has_value(); });
    return outcome.value_or(Outcome { false, "no completion", {} });
}

// Reads the whole file into a string. A missing file gives an empty string.
std::string content(std::string const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FolderPhotoLibrary, CopiesEachSavedTakeUnderAFreeNameOnItsOwnThread)
{
    TempFolder folder;
    std::ofstream(folder.file("video_A.mov")) << "movie";
    // No permission asker is given here, and the test expects both saves to go ahead.
    gst::FolderPhotoLibrary library({}, folder.file("Videos"));

    auto first = save(library, folder.file("video_A.mov"));
    // Saving the same take again must not overwrite the first copy. The second copy lands under
    // the name with " (2)" before the extension.
    auto second = save(library, folder.file("video_A.mov"));

    EXPECT_TRUE(first.success) << first.error;
    EXPECT_TRUE(second.success) << second.error;
    // The completion runs on a thread other than the test's own.
    EXPECT_NE(first.thread, std::this_thread::get_id());
    EXPECT_EQ(content(folder.file("Videos/video_A.mov")), "movie");
    EXPECT_EQ(content(folder.file("Videos/video_A (2).mov")), "movie");
}

TEST(FolderPhotoLibrary, RefusedAccessAndUnreadableTakesFailWithAReason)
{
    TempFolder folder;
    std::ofstream(folder.file("take.mov")) << "movie";
    // The presenter's answers come later, from another thread.
    std::vector<std::jthread> answers;
    auto answering = [&](bool answer) {
        // The reply is captured by value, so the thread can still call it after the asker has
        // returned.
        return [&answers, answer](std::function<void(bool)> reply) { answers.emplace_back([reply, answer] { reply(answer); }); };
    };
    gst::FolderPhotoLibrary refused(answering(false), folder.file("Videos"));
    gst::FolderPhotoLibrary granted(answering(true), folder.file("Videos"));

    auto no_access = save(refused, folder.file("take.mov"));
    // The missing file is saved through the granting library, so its failure comes from reading
    // the file and not from access.
    auto missing = save(granted, folder.file("missing.mov"));

    EXPECT_FALSE(no_access.success);
    EXPECT_EQ(no_access.error, "Access to the photo library was refused.");
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.error, "The file " + folder.file("missing.mov") + " could not be read.");
    // A refused save leaves no copy in the videos folder.
    EXPECT_FALSE(std::filesystem::exists(folder.file("Videos/take.mov")));
}

TEST(FolderPhotoLibrary, TheVideosFolderIsTheDesktopsElseVideosInTheHomeFolder)
{
    TempFolder home;
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string saved_config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    // With HOME set to an empty folder and XDG_CONFIG_HOME unset, no user-dirs.dirs exists, so the
    // fallback is Videos in the home folder.
    auto without_desktop_folders = gst::videos_folder();
    std::filesystem::create_directories(home.file(".config"));
    // The setting uses $HOME, which must be expanded to the home folder, so the result is
    // HOME/Films.
    std::ofstream(home.file(".config/user-dirs.dirs")) << "XDG_VIDEOS_DIR=\"$HOME/Films\"\n";
    auto with_desktop_folders = gst::videos_folder();

    ::setenv("HOME", saved_home.c_str(), 1);
    // The environment is put back before the checks, so later tests see the original HOME.
    // XDG_CONFIG_HOME is restored only if it had a value.
    if (!saved_config.empty())
        ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    EXPECT_EQ(without_desktop_folders, home.file("Videos"));
    EXPECT_EQ(with_desktop_folders, home.file("Films"));
}

}
}
