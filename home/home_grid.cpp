/*
 * Builds and runs the home screen's collection grid, working through references to the folder
 * state, fixed controls, rearrange mode and library operations that it is given. Each
 * configureCollectionView reads the library list from the store into m_library_list and lets the
 * folder state refresh its copies from that list. It then retires the old views and builds a new
 * grid, drag recogniser and toolbar. The data-source calls read the shown items from that copy
 * through the folder state. A tap reads the folder's script copy or a fresh store list, a drag
 * ends in the library operations' move, and a long press goes out through on_long_press.
 */
#include "home_grid.h"

#include "home/fixed_controls.h"
#include "home/folder_navigation.h"
#include "home/home_constants.h"
#include "home/open_script.h"
#include "home/rearrange.h"
#include "library/library_operations.h"
#include "library/library_records.h"
#include "library/store_keys.h"
#include "platform/foundation/format.h"
#include "platform/ui/app_context.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

#include <limits>

namespace cw {

// Only references are stored, so every part must outlive the grid; no view exists until the first
// configureCollectionView.
HomeGrid::HomeGrid(Screen& screen, FolderNavigation& folders, FixedControls& controls, RearrangeMode& rearrange, LibraryOperations& operations)
    : m_screen(screen)
    , m_folders(folders)
    , m_controls(controls)
    , m_rearrange(rearrange)
    , m_operations(operations)
{
}

HomeGrid::~HomeGrid() = default;

// The old grid, toolbar and drag recogniser live until the end of the turn:
// the build may run from inside their own callbacks.
void HomeGrid::retire_grid()
{
    struct Retired {
        std::unique_ptr<View> grid;
        std::unique_ptr<View> bar;
        std::unique_ptr<CatCollectionViewReorder> reorder;
    };
    // The views are moved into a shared holder captured by an empty posted task; they are
    // destroyed only when that task and its capture are released after the current turn.
    auto retired = std::make_shared<Retired>();
    if (m_view)
        retired->grid = m_view->remove_from_superview();
    if (m_toolbar)
        retired->bar = m_toolbar->remove_from_superview();
    retired->reorder = std::move(m_reorder);
    m_view = nullptr;
    m_toolbar = nullptr;
    m_back = nullptr;
    m_screen.context().loop.post([retired] { });
}

void HomeGrid::configureCollectionView()
{
    // The order matters: the list must be read before follow, and follow must run before
    // build_toolbar, which reads the folder name to decide whether the back button starts hidden.
    m_library_list = m_screen.context().defaults.list(keys::combinedDataSource);
    m_folders.follow(m_library_list);
    retire_grid();

    auto& root = m_screen.view();
    auto layout = std::make_unique<CollectionViewFlowLayout>();
    layout->item_size = home::item_size;
    auto grid = std::make_unique<CollectionView>(Rect { {}, root.frame.size }, std::move(layout));
    grid->name = "collectionView";
    m_view = &root.add_subview(std::move(grid));
    m_view->register_cell_class(home::cell_identifier, [clock = &m_screen.context().loop](Rect frame) {
        return std::make_unique<CustomCollectionViewCell>(frame, clock);
    });
    m_view->data_source = this;
    m_view->delegate = this;
    m_view->set_content_inset(home::content_inset);
    m_view->scroll_indicator_insets = home::scroll_indicator_insets;
    // The top inset covers the navigation bar plus the strip of fixed controls, so the first row
    // starts below both.
    m_view->set_safe_area_insets({ home::navigation_bar_height + home::controls_height, 0, 0, 0 });

    m_reorder = std::make_unique<CatCollectionViewReorder>();
    m_reorder->bindToCollectionView(*m_view);
    m_view->background = home::grid_background;

    build_toolbar();
    // The new grid and toolbar are added on top, so the fixed controls are raised again to stay
    // visible.
    m_controls.bring_to_front(root);

    m_view->layout_if_needed();
    // The tiles that the new grid has just laid out get the rearrange animations again; otherwise
    // they would appear still.
    if (m_rearrange.isInRearrangeMode())
        m_rearrange.reapplyAnimationsToVisibleCells();
}

void HomeGrid::reloadData()
{
    // Counted even when there is no grid, so the count records requests rather than actual
    // reloads.
    ++m_reloads;
    if (m_view)
        m_view->reload_data();
}

void HomeGrid::reapplyAnimationsToVisibleCells()
{
    m_rearrange.reapplyAnimationsToVisibleCells();
}

// The toolbar runs across the screen near its bottom edge and carries the
// "Tap to go back" button, centred between two flexible spaces.
void HomeGrid::build_toolbar()
{
    auto bar = std::make_unique<Toolbar>();
    bar->name = "toolbar";
    bar->bar_style = Toolbar::BarStyle::Black;
    bar->bar_tint_color = home::grid_background;

    auto back = std::make_unique<BarButtonItem>("Tap to go back", BarButtonItem::Style::Plain);
    back->name = "goBackButton";
    back->set_tint_color(Color::white());
    back->on_tap = [this] { goBack(); };
    // The back button is shown exactly when a folder name is set, which keeps it in step after a
    // rebuild inside a folder.
    back->hidden = !m_folders.selectedFolderName().has_value();
    m_back = back.get();

    std::vector<std::unique_ptr<BarButtonItem>> items;
    items.push_back(BarButtonItem::flexible_space());
    items.push_back(std::move(back));
    items.push_back(BarButtonItem::flexible_space());
    bar->set_items(std::move(items));

    m_toolbar = &m_screen.view().add_subview(std::move(bar));
    layout_toolbar();
}

void HomeGrid::layout_toolbar()
{
    auto bounds = m_screen.view().frame.size;
    // The bar sits toolbar_rise above the bottom edge and spans the full width; for a 1024 by 768
    // view its frame is y 688, width 1024, height 44.
    m_toolbar->frame = { { 0, bounds.height - home::toolbar_rise }, { bounds.width, home::toolbar_height } };
    m_toolbar->layout_items();
}

// The grid follows the window's size, and shows the tiles that now fit.
void HomeGrid::layout()
{
    if (m_view)
        m_view->set_frame({ {}, m_screen.view().frame.size });
    if (m_toolbar)
        layout_toolbar();
}

List const& HomeGrid::shown_items() const
{
    // Reads from the copy taken at the last build, not from the store, so the count and the tiles
    // agree between builds.
    return m_folders.shown_items(m_library_list);
}

std::int64_t HomeGrid::collectionViewNumberOfItemsInSection(CollectionView&, std::int64_t)
{
    return static_cast<std::int64_t>(shown_items().size());
}

Size HomeGrid::collectionViewLayoutSizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout&, IndexPath)
{
    return home::item_size;
}

CollectionViewCell& HomeGrid::collectionViewCellForItemAtIndexPath(CollectionView& grid, IndexPath path)
{
    auto& tile = static_cast<CustomCollectionViewCell&>(grid.dequeue_reusable_cell(home::cell_identifier, path));
    auto const& items = shown_items();
    // A position outside the shown items leaves the tile's label and background as the dequeue
    // returned them.
    if (path.item >= 0 && static_cast<size_t>(path.item) < items.size()) {
        auto const& record = items[static_cast<size_t>(path.item)];
        // Inside a folder every record is shown as a script. At the top
        // level a record of another kind leaves the tile as it came.
        if (m_folders.selectedFolderName() || is_script_record(record)) {
            tile.textLabel->text = record_name(record);
            tile.background = tile::script_background;
        } else if (is_folder_record(record)) {
            tile.textLabel->text = record_name(record);
            tile.background = tile::folder_background;
        }
    }

    // A reused tile keeps its recogniser, so only new tiles get one; on_long_press is looked up at
    // press time, so it can be set after the tiles exist.
    if (!tile.cellLongPressGestureRecognizer) {
        auto press = std::make_unique<GestureRecognizer>(GestureRecognizer::Type::LongPress);
        press->on_action = [this](GestureRecognizer& recognizer) {
            if (on_long_press)
                on_long_press(recognizer);
        };
        tile.cellLongPressGestureRecognizer = &tile.add_gesture_recognizer(std::move(press));
    }
    // The rearrange mode enables or disables the press and animates the tile as the current mode
    // requires.
    m_rearrange.tile_filled(tile);
    return tile;
}

void HomeGrid::collectionViewDidSelectItemAtIndexPath(CollectionView&, IndexPath path)
{
    // Taps do nothing while tiles are being rearranged.
    if (m_rearrange.isInRearrangeMode())
        return;
    auto position = static_cast<size_t>(path.item);
    Value record;
    // Read once, before open_folder can change it, so a folder tapped at the top level is opened
    // rather than read as a script.
    bool inside = m_folders.isInsideFolder();
    if (inside) {
        auto const& scripts = m_folders.currentFolderDataSource();
        if (path.item < 0 || position >= scripts.size())
            return;
        record = scripts[position];
    } else {
        // The top level reads the store as it is now, not m_library_list; positions out of range
        // in either list are ignored.
        auto const& stored = stored_list(m_screen.context().defaults, keys::combinedDataSource);
        if (path.item < 0 || position >= stored.size())
            return;
        record = stored[position];
    }
    if (!inside && is_folder_record(record))
        open_folder(record);
    else if (is_script_record(record))
        open_script_named(record_name(record));
}

void HomeGrid::open_folder(Value const& record)
{
    m_folders.open(record);
    // m_back is set by build_toolbar, so this needs a configureCollectionView to have run first.
    m_back->hidden = false;
    reloadData();
}

// The position the platform answers for a title that is not there.
static constexpr std::int64_t title_not_found = std::numeric_limits<std::int64_t>::max();

// The script index is the first position of the name among the stored
// titles (a title that is not a string reads as an empty one); the prompter
// learns which script to show from the working keys.
void HomeGrid::open_script_named(std::string const& name)
{
    auto& context = m_screen.context();
    auto const& titles = stored_list(context.defaults, keys::scriptTitlesArray);
    auto const texts = stored_list(context.defaults, keys::scriptTextArray).size();
    // Stays at the sentinel when no title matches, and is logged as that value.
    std::int64_t index = title_not_found;
    for (size_t i = 0; i < titles.size(); ++i) {
        if ((titles[i].is_string() ? titles[i].as_string() : std::string {}) == name) {
            index = static_cast<std::int64_t>(i);
            break;
        }
    }
    // A found title still fails when the texts run shorter: with titles A and B and one text, the
    // name B gives index 1, which is not below 1, so the failure is logged and nothing opens.
    if (index == title_not_found || static_cast<size_t>(index) >= texts) {
        context.log.line(format("Script selection failed. selectedIndex=%ld, scriptText.count=%lu", { index, static_cast<std::uint64_t>(texts) }));
        return;
    }
    if (auto* navigation = m_screen.navigation_controller())
        open_script_at_index(context, *navigation, static_cast<size_t>(index));
}

void HomeGrid::goBack()
{
    m_folders.leave();
    // The reload runs after leave, so the data source already returns the top-level list.
    reloadData();
    m_back->hidden = true;
}

CustomCollectionViewCell* HomeGrid::tile_at(IndexPath path) const
{
    return m_view ? static_cast<CustomCollectionViewCell*>(m_view->cell_for_item_at_index_path(path)) : nullptr;
}

std::optional<IndexPath> HomeGrid::pressed_item(GestureRecognizer const& recognizer) const
{
    if (!m_view || !recognizer.view)
        return std::nullopt;
    // Walks up from the pressed view; reaching null before m_view means the press came from a
    // retired grid, so nothing is found.
    for (View const* v = recognizer.view; v != m_view; v = v->superview()) {
        if (!v)
            return std::nullopt;
    }
    // The press location is converted from the pressed view's coordinates into the grid's content
    // before the hit test.
    return m_view->index_path_for_item_at_point(m_view->content_point(*recognizer.view, recognizer.location));
}

void HomeGrid::collectionViewMoveItemAtIndexPathToIndexPath(CollectionView&, IndexPath from, IndexPath to)
{
    collectionViewMoveItemAtIndexPathToIndexPath(from.item, to.item);
}

void HomeGrid::collectionViewMoveItemAtIndexPathToIndexPath(std::int64_t from, std::int64_t to)
{
    // The move gets the build's library copy and the folder's current copies, so it works on the
    // same positions the tiles show.
    m_operations.moves().collectionViewMoveItemAtIndexPathToIndexPath(
        { m_library_list, m_folders.isInsideFolder(), m_folders.currentFolderDataSource(), m_folders.selectedFolder() }, from, to);
}

}
