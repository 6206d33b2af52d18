#pragma once

// What the library operations act on: the screen that presents their
// dialogs and whose store and log they use, and the grid they have rebuilt
// after a change. The home screen is both; tests put a grid of their own.

#include <string>

namespace cw {

class AppContext;
class Defaults;
class Screen;

// What the operations ask of the grid they act for.
class LibraryGrid {
public:
    virtual ~LibraryGrid() = default;
    // The grid build: takes the grid's copy of the library list from the
    // store again.
    virtual void configureCollectionView() = 0;
    // Makes the grid ask for its items again.
    virtual void reloadData() = 0;
    // Puts the visible tiles back into rearrange mode after a drag.
    virtual void reapplyAnimationsToVisibleCells() { }
};

class LibraryHost {
public:
    // Both outlive the host.
    LibraryHost(Screen& presenter, LibraryGrid& grid)
        : m_presenter(presenter)
        , m_grid(grid)
    {
    }

    Screen& presenter() const { return m_presenter; }
    LibraryGrid& grid() const { return m_grid; }
    AppContext& context() const;
    Defaults& store() const;
    void log(std::string const& line) const;

private:
    Screen& m_presenter;
    LibraryGrid& m_grid;
};

}
