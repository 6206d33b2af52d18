#pragma once

// The home screen's grid: the grid build, the items it shows, the tiles,
// the toolbar with its "Tap to go back" button, and what a tap on a tile
// opens. It is the grid's data source and delegate, and the grid that the
// library operations rebuild.
//
// The grid is rebuilt whole by `configureCollectionView`: a new grid, a new
// toolbar and a new drag recogniser each time. The old ones are kept until
// the end of the current main-loop turn, because the rebuild often runs
// from inside one of their own callbacks (a drop, a tap).
//
// The grid keeps its own copy of the library list (the records, not the
// scripts' texts), taken at each build; the reorder works on it. The titles
// and texts of the scripts are read from the store in place when a tap
// opens a script, so the screen never holds a copy of the texts.

#include "home/CatCollectionViewReorder.h"
#include "home/CustomCollectionViewCell.h"
#include "library/library_host.h"
#include "platform/foundation/value.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/toolbar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cw {

class FixedControls;
class FolderNavigation;
class GestureRecognizer;
class LibraryOperations;
class RearrangeMode;
class Screen;

class HomeGrid final : public LibraryGrid
    , public CollectionViewDataSource
    , public CollectionViewDelegate {
public:
    // The parts are the home screen's own and live as long as the grid.
    HomeGrid(Screen&, FolderNavigation&, FixedControls&, RearrangeMode&, LibraryOperations&);
    ~HomeGrid() override;

    // A long press on a tile (its option sheet).
    std::function<void(GestureRecognizer&)> on_long_press;

    // The grid build: takes the library list from the store and builds a
    // new grid and toolbar.
    void configureCollectionView() override;
    void reloadData() override;
    void reapplyAnimationsToVisibleCells() override;
    // The window changed size: the grid follows it.
    void layout();

    // The grid's data source and delegate.
    std::int64_t collectionViewNumberOfItemsInSection(CollectionView&, std::int64_t section) override;
    CollectionViewCell& collectionViewCellForItemAtIndexPath(CollectionView&, IndexPath) override;
    Size collectionViewLayoutSizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout&, IndexPath) override;
    void collectionViewDidSelectItemAtIndexPath(CollectionView&, IndexPath) override;
    bool collectionViewCanMoveItemAtIndexPath(CollectionView&, IndexPath) override { return true; }
    void collectionViewMoveItemAtIndexPathToIndexPath(CollectionView&, IndexPath from, IndexPath to) override;
    // The end of a drag from position `from` to position `to`.
    void collectionViewMoveItemAtIndexPathToIndexPath(std::int64_t from, std::int64_t to);

    // Leaves the open folder.
    void goBack();

    // The records the grid shows, by position: the top level, or the open
    // folder's scripts as the last grid build took them.
    List const& shown_items() const;
    // The number of records of the library list as the last build took it.
    std::int64_t library_count() const { return static_cast<std::int64_t>(m_library_list.size()); }

    CollectionView* collectionView() const { return m_view; }
    Toolbar const* toolbar() const { return m_toolbar; }
    BarButtonItem const* goBackButton() const { return m_back; }
    CustomCollectionViewCell* tile_at(IndexPath) const;
    // The item under a press on a tile. A press that reaches here from a
    // grid that has since been replaced finds nothing.
    std::optional<IndexPath> pressed_item(GestureRecognizer const&) const;
    int grid_reload_count() const { return m_reloads; }

private:
    friend class ViewControllerTestApi;

    void retire_grid();
    void build_toolbar();
    void layout_toolbar();
    void open_folder(Value const& record);
    void open_script_named(std::string const& name);

    Screen& m_screen;
    FolderNavigation& m_folders;
    FixedControls& m_controls;
    RearrangeMode& m_rearrange;
    LibraryOperations& m_operations;

    // `_collectionDataSource`: the library list as the last build took it.
    List m_library_list;
    CollectionView* m_view { nullptr };
    Toolbar* m_toolbar { nullptr };
    BarButtonItem* m_back { nullptr };
    std::unique_ptr<CatCollectionViewReorder> m_reorder;
    int m_reloads { 0 };
};

}
