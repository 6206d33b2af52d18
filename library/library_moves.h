#pragma once

// Moving scripts into and out of folders, and reordering by drag. A moved
// script keeps its title, text and settings where they are: only its record
// changes place, so its script index stays the same. Whatever happens to a
// folder record in the library list happens to its equal copy in the folder
// list too.

#include "library/library_host.h"
#include "platform/foundation/value.h"

#include <cstdint>
#include <string>

namespace cw {

// The grid's in-memory lists, which the reorder works on.
struct GridLists {
    List& collectionDataSource;
    bool isInsideFolder { false };
    List& currentFolderDataSource;
    // The open folder's record as taken at the last grid build.
    Value const& selectedFolder;
};

class LibraryMoves {
public:
    // The grid is rebuilt through `grid`; the store and log are those of
    // `presenter`. Both outlive the operations.
    LibraryMoves(Screen& presenter, LibraryGrid& grid)
        : m_host(presenter, grid)
    {
    }

    // `script` is a top-level position; `folder` a position among the folder
    // records of the library list, in list order.
    void moveScriptAtIndexToFolder(std::int64_t script, std::int64_t folder);
    // Moves the first record of that name found in a folder to the end of
    // the top level, keeping its `uniqueID`.
    void moveScriptWithName(std::string const& name);

    // The end of a drag from position `from` to position `to` of the grid.
    // Unlike the other operations, this one starts from the grid's copies.
    void collectionViewMoveItemAtIndexPathToIndexPath(GridLists, std::int64_t from, std::int64_t to);

private:
    void moveItemAtTopLevel(GridLists&, std::int64_t from, std::int64_t to);
    void moveItemInsideFolder(GridLists&, std::int64_t from, std::int64_t to);

    LibraryHost m_host;
};

}
