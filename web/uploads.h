#pragma once

// Documents the presenter uploads from the page. The page uploads only
// while the device shows its document picker; the uploaded copy is then the
// file the picker hands over, as a picker in import mode hands over a copy
// of the chosen file.
//
// An upload that no picker waits for (a page that is out of date, a script
// posting files) is refused with a message that says what to do, instead
// of being answered as a success and thrown away.

#include "platform/foundation/run_loop.h"
#include "web/server.h"

#include <atomic>
#include <string>

namespace cw {
class Device;
}

namespace cw::web {

class UploadDesk {
public:
    // Watches, at the end of every main-loop turn, whether a document
    // picker is on top.
    UploadDesk(RunLoop&, Device&);

    // Called on a server thread. Refuses the upload (answers the text for
    // the page) when no picker is open; otherwise the choice is made on the
    // main loop, and when the picker has gone meanwhile, the upload is
    // discarded.
    std::string hand_over(Upload);

    static constexpr char no_picker[] = "No import is waiting for a document. Choose \u201CImport Existing Script\u201D "
                                        "from the add menu first, then choose or drop the file.";

private:
    RunLoop& m_loop;
    Device& m_device;
    std::atomic<bool> m_picker_open { false };
    LoopHandle m_watch;
};

// Removes what earlier runs left in the upload folder.
void clear_upload_folder(std::string const& folder);

}
