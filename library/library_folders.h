#pragma once

// The folder operations: folders created, renamed and deleted, and the name
// test the home screen makes before a script is created.
//
// Two lists are kept in step: the library list, which the grid shows and
// every operation acts on, and the folder list, which holds a copy of each
// folder record and feeds only the start-up rebuild. Whatever happens to a
// folder record happens to its equal copy too.

#include "library/library_host.h"

#include <cstdint>
#include <string>

namespace cw {

class LibraryFolders {
public:
    // Dialogs are presented on `presenter`; the grid is rebuilt through
    // `grid`. Both outlive the operations.
    LibraryFolders(Screen& presenter, LibraryGrid& grid)
        : m_host(presenter, grid)
    {
    }

    // Whether a stored title equals the name exactly. Folder names are not
    // looked at.
    bool scriptNameExists(std::string const& name) const;

    // A name already carried by a top-level record, script or folder, brings
    // up the "Duplicate Folder Name" dialog instead, whose "Rename" comes back
    // here with the new text.
    void createFolderWithName(std::string const& name);
    // Nothing happens for an empty text or a position outside the library
    // list. The new name is not tested against other names.
    void renameFolderAtIndex(std::int64_t index, std::string const& text);
    // Removes the folder record, its copy, and the titles, texts and
    // settings of every script it holds.
    void deleteFolderAtIndex(std::int64_t index);

private:
    LibraryHost m_host;
};

}
