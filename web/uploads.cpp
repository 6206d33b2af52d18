/*
 * Hands uploaded documents to the device's document picker. A main-loop turn-end hook keeps an
 * atomic flag that says whether a picker is on top. hand_over runs on a server thread, reads that
 * flag to refuse early, then posts the pick to the main loop, which checks for the picker again.
 */
#include "uploads.h"

#include "platform/ui/app_context.h"
#include "platform/ui/document_picker_screen.h"
#include "shell/device.h"

#include <filesystem>

namespace cw::web {

namespace fs = std::filesystem;

UploadDesk::UploadDesk(RunLoop& loop, Device& device)
    : m_loop(loop)
    , m_device(device)
{
    m_watch = loop.add_turn_end_hook([this] { m_picker_open = m_device.top_as<DocumentPickerScreen>() != nullptr; });
}

std::string UploadDesk::hand_over(Upload upload)
{
    if (!m_picker_open)
        return no_picker;
    m_loop.post([&device = m_device, path = std::move(upload.path)] {
        auto* picker = device.top_as<DocumentPickerScreen>();
        if (!picker) {
            std::error_code ignored;
            // The flag can be a turn old, so if the picker closed in the meantime the copy is
            // deleted rather than left in the upload folder.
            fs::remove(path, ignored);
            device.context().log.line("A document arrived after the document picker had closed; it was not imported.");
            return;
        }
        picker->user_pick(path);
        device.settle();
    });
    return {};
}

void clear_upload_folder(std::string const& folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}
