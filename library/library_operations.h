#pragma once

// The operations that change the library, in three parts that each own one
// kind of change:
// - LibraryFolders (library_folders.h): folders created, renamed and
//   deleted, and the name test made before a script is created;
// - LibraryMoves (library_moves.h): scripts moved into and out of folders,
//   and items reordered by drag;
// - LibraryDeletion (library_deletion.h): scripts deleted by name.
// The home screen owns one LibraryOperations; its parts (the grid, the
// menus and the library dialogs) call the operations directly through it.
//
// Every operation starts from what the store holds, never from the grid's
// copies (the reorder alone works on those): it reads the lists it needs,
// builds changed copies, writes whole lists back in a fixed order, and then
// has the grid rebuilt through the LibraryGrid it acts for. An operation
// that cannot proceed either shows an alert or writes one log line, and
// leaves the store as it was.

#include "library/library_deletion.h"
#include "library/library_folders.h"
#include "library/library_host.h"
#include "library/library_moves.h"

namespace cw {

class LibraryOperations {
public:
    // Dialogs are presented on `presenter`; the grid is rebuilt through
    // `grid`. Both outlive the operations (the home screen is both).
    LibraryOperations(Screen& presenter, LibraryGrid& grid)
        : m_folders(presenter, grid)
        , m_moves(presenter, grid)
        , m_deletion(presenter, grid)
    {
    }

    LibraryFolders& folders() { return m_folders; }
    LibraryMoves& moves() { return m_moves; }
    LibraryDeletion& deletion() { return m_deletion; }

private:
    LibraryFolders m_folders;
    LibraryMoves m_moves;
    LibraryDeletion m_deletion;
};

}
