/*
 * Saves a take by copying its file into a folder, on the library's own worker thread, after an
 * optional access check. The constructor settles the folder once.
 * perform_changes_creating_video_asset_from_file_url asks m_access, or takes yes when it is empty,
 * and hands the answer to copy. copy posts the checking, folder creation, naming and copying to
 * m_worker, so the completion is called from that thread, with success or one error message.
 */
#include "photo_library.h"

#include "platform/linux/gst/worker_thread.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace cw::gst {

namespace fs = std::filesystem;

namespace {

std::string home_folder()
{
    char const* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the root folder.
    return home && *home ? home : "/";
}

std::string ask_xdg_user_dir()
{
    // Runs the xdg-user-dir tool through a shell and discards its error output, so only the folder
    // path is read; if the tool cannot be started, the answer is empty.
    FILE* pipe = ::popen("xdg-user-dir VIDEOS 2>/dev/null", "r");
    if (!pipe)
        return {};
    std::string text;
    std::array<char, 512> chunk;
    while (auto n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        text.append(chunk.data(), n);
    ::pclose(pipe);
    // Strips trailing line ends from the tool's output, so "/home/a/Videos\n" becomes
    // "/home/a/Videos".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// `name`, or "name (2).mov", "name (3).mov"… when taken.
fs::path free_name(fs::path const& folder, fs::path const& name)
{
    auto candidate = folder / name;
    // Tries suffixes 2, 3 and so on until a path is free: with "take.mov" and "take (2).mov"
    // present, the result is "take (3).mov".
    for (int n = 2; fs::exists(candidate); ++n)
        candidate = folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
    return candidate;
}

}

std::string videos_folder()
{
    auto named = ask_xdg_user_dir();
    std::error_code error;
    // equivalent reports through error instead of throwing and yields false when it cannot
    // compare, so a named folder that does not exist yet is still returned.
    if (named.empty() || fs::equivalent(named, home_folder(), error))
        return (fs::path(home_folder()) / "Videos").string();
    return named;
}

FolderPhotoLibrary::FolderPhotoLibrary(AccessCheck access, std::string folder)
    : m_access(std::move(access))
    , m_folder(folder.empty() ? videos_folder() : std::move(folder))
    , m_worker(std::make_unique<WorkerThread>())
{
}

FolderPhotoLibrary::~FolderPhotoLibrary() = default;

void FolderPhotoLibrary::perform_changes_creating_video_asset_from_file_url(std::string const& file_url, std::function<void(bool, std::string const&)> completion)
{
    if (!m_access)
        return copy(file_url, true, std::move(completion));
    // The answer may come later and on another thread; copy only posts to the worker, so the
    // thread it arrives on does not matter.
    m_access([this, file_url, completion = std::move(completion)](bool granted) mutable { copy(file_url, granted, std::move(completion)); });
}

void FolderPhotoLibrary::copy(std::string const& file_url, bool granted, std::function<void(bool, std::string const&)> completion)
{
    // The folder is copied into the task, so the task reads no member of the library.
    m_worker->post([folder = m_folder, file_url, granted, completion = std::move(completion)] {
        if (!granted)
            return completion(false, "Access to the photo library was refused.");
        std::error_code error;
        if (!fs::is_regular_file(file_url, error))
            return completion(false, "The file " + file_url + " could not be read.");
        fs::create_directories(folder, error);
        auto target = free_name(folder, fs::path(file_url).filename());
        // With copy_options::none, copy_file fails if the target already exists. On failure, the
        // message is saved before remove reuses error, and a partly written target is deleted.
        if (!fs::copy_file(file_url, target, fs::copy_options::none, error)) {
            auto why = error.message();
            fs::remove(target, error);
            return completion(false, "The take could not be copied to " + folder + ": " + why);
        }
        completion(true, {});
    });
}

}
