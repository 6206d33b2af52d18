#pragma once

// Deleting a script by name: its record goes from the library list (from
// the top level or from its folder, whichever comes first), then its title,
// text and settings go from the parallel lists.

#include "library/library_host.h"

#include <string>

namespace cw {

// Where the record removal found the record it removed.
struct RecordRemoval {
    enum class Where { NotFound, TopLevel, Folder };
    Where where { Where::NotFound };
    // The folder's name when the record was in a folder.
    std::string folder_name;

    bool found() const { return where != Where::NotFound; }
};

class LibraryDeletion {
public:
    // The confirmation is presented on `presenter`; the grid is rebuilt
    // through `grid`. Both outlive the operations.
    LibraryDeletion(Screen& presenter, LibraryGrid& grid)
        : m_host(presenter, grid)
    {
    }

    // Asks for confirmation; "Delete" runs the script deletion by name.
    void deleteScriptWithName(std::string const& name);
    // The script deletion by name, once confirmed.
    void deleteScriptConfirmedWithName(std::string const& name);
    // Removes the first record of that name in list order, from a folder or
    // from the top level, and answers where it was.
    RecordRemoval removeScriptRecordWithName(std::string const& name);
    // Removes the title, text and settings of the first script of that name.
    void removeScriptDataWithName(std::string const& name);

private:
    LibraryHost m_host;
};

// The record removal on its own, for screens that delete a script without
// the home screen's grid (the editor).
RecordRemoval remove_script_record_with_name(Defaults&, std::string const& name);

}
