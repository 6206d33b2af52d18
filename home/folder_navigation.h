#pragma once

// Folder navigation on the home screen: which folder is open, if any, and
// the records the grid shows because of it.
//
// A folder is opened by its name. The open folder follows the stored folder
// of that name: every grid build takes the library list again, and the
// folder's record and its scripts are taken again from it. A folder that
// left the library meanwhile shows as empty, and taps and presses in it
// find nothing.
//
// The grid shows the open folder's scripts as the last grid build took
// them, so a position means the same script for the tile, the tap and the
// long press.

#include "platform/foundation/value.h"

#include <optional>
#include <string>

namespace cw {

class FolderNavigation {
public:
    bool isInsideFolder() const { return m_inside; }
    std::optional<std::string> const& selectedFolderName() const { return m_name; }
    // The open folder's record and scripts as the last grid build took them.
    Value const& selectedFolder() const { return m_folder; }
    List const& currentFolderDataSource() const { return m_scripts; }
    List& currentFolderDataSource() { return m_scripts; }

    void open(Value const& record);
    // Leaves the open folder.
    void leave();
    // Takes the open folder's record and scripts again from `library`.
    void follow(List const& library);

    // The records the grid shows, by position: `library` at the top level,
    // or the scripts of the open folder as `library` holds them.
    List const& shown_items(List const& library) const;

private:
    std::optional<std::string> m_name;
    Value m_folder;
    bool m_inside { false };
    List m_scripts;
};

}
