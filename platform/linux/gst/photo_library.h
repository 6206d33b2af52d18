#pragma once

// The presenter's videos folder as the photo library: saving a take copies
// it there. The folder is what `xdg-user-dir VIDEOS` names, or ~/Videos
// when that names nothing but the home folder (so the desktop has no videos
// folder). A copy never replaces a file already there: a take saved twice
// gets a second name. The copy runs on the library's own thread, and the
// completion follows there.

#include "platform/services/photo_library.h"

#include <functional>
#include <memory>
#include <string>

namespace cw::gst {

class WorkerThread;

// The presenter's videos folder, as above.
std::string videos_folder();

class FolderPhotoLibrary final : public PhotoLibrary {
public:
    // Asks whether the presenter lets Cuewright add to the library; the
    // answer may come later, on any thread.
    using AccessCheck = std::function<void(std::function<void(bool granted)>)>;

    // No `access` means yes; `folder` defaults to `videos_folder()`.
    explicit FolderPhotoLibrary(AccessCheck access = {}, std::string folder = {});
    ~FolderPhotoLibrary() override;

    void perform_changes_creating_video_asset_from_file_url(std::string const& file_url, std::function<void(bool success, std::string const& error)> completion) override;

    std::string const& folder() const { return m_folder; }

private:
    void copy(std::string const& file_url, bool granted, std::function<void(bool, std::string const&)> completion);

    AccessCheck m_access;
    std::string m_folder;
    std::unique_ptr<WorkerThread> m_worker;
};

}
