/*
 * Moves script records between the top level and folders, and stores drag reorders. Each operation
 * reads the library list from the store, edits a copy and writes it back. It then updates the
 * folder list's copy of any changed folder, found by equality with the folder record as it was
 * before, and finally has the grid rebuilt and reloaded. Only the reorder starts from the grid's
 * own lists and stores those back.
 */
#include "library_moves.h"

#include "library/library_records.h"
#include "library/store_keys.h"
#include "platform/foundation/format.h"
#include "platform/ui/app_context.h"

#include <algorithm>
#include <vector>

namespace cw {

static std::vector<size_t> folder_positions(List const& library)
{
    // Element n is the library position of the n-th folder record. Example: script, folder,
    // script, folder gives {1, 3}.
    std::vector<size_t> positions;
    for (size_t i = 0; i < library.size(); ++i) {
        if (is_folder_record(library[i]))
            positions.push_back(i);
    }
    return positions;
}

static bool folder_holds_unique_id(Value const& folder, std::string const& unique_id)
{
    auto scripts = folder_scripts(folder);
    return std::any_of(scripts.begin(), scripts.end(), [&](Value const& script) {
        // A script without a string uniqueID never matches.
        auto const* field = script.field(records::uniqueID);
        return field && field->is_string() && field->as_string() == unique_id;
    });
}

void LibraryMoves::moveScriptAtIndexToFolder(std::int64_t script, std::int64_t folder)
{
    auto library = m_host.store().list(keys::combinedDataSource);
    auto folders_in_order = folder_positions(library);
    // The sheet is only offered for script records; a folder is never moved
    // into a folder, because folders do not nest.
    if (script < 0 || folder < 0 || static_cast<size_t>(script) >= library.size()
        || static_cast<size_t>(folder) >= folders_in_order.size()
        || !is_script_record(library[static_cast<size_t>(script)])) {
        m_host.log("Invalid indices for script or folder.");
        return;
    }
    auto s = static_cast<size_t>(script);
    // Maps the folder's rank to its library position: folder 1 with positions {1, 3} is position
    // 3.
    size_t target_position = folders_in_order[static_cast<size_t>(folder)];
    Value moving = library[s];
    Value target = library[target_position];

    // Two records with the same name but different identifiers are
    // different records; only the very same record is refused.
    auto const* moving_id = moving.field(records::uniqueID);
    // A moving record without a string uniqueID skips this test and is always added.
    if (moving_id && moving_id->is_string() && folder_holds_unique_id(target, moving_id->as_string())) {
        m_host.log("Script is already in the target folder.");
        return;
    }

    auto scripts = folder_scripts(target);
    scripts.push_back(moving);
    Value updated = with_scripts(target, std::move(scripts));

    library.erase(library.begin() + static_cast<std::ptrdiff_t>(s));
    // Erasing the script shifts every later record left by one. Moving the script at 0 into the
    // folder at 3 therefore leaves the folder at 2 after the erase.
    if (s < target_position)
        --target_position;
    library[target_position] = updated;
    m_host.store().set(keys::combinedDataSource, std::move(library));

    auto folders = m_host.store().list(keys::folders);
    // The folder list's copy is found by equality with the folder as it stood before the move.
    replace_first_equal(folders, target, updated);
    m_host.store().set(keys::folders, std::move(folders));

    m_host.log(format("Script moved to %@", { record_name(target) }));
    m_host.grid().configureCollectionView();
    m_host.grid().reloadData();
}

void LibraryMoves::moveScriptWithName(std::string const& name)
{
    auto library = m_host.store().list(keys::combinedDataSource);
    std::optional<Value> folder;
    size_t k = 0;
    for (auto const& item : library) {
        auto const* scripts = item.field(records::scripts);
        if (!scripts || !scripts->is_list())
            continue;
        // The first folder in library order that holds a record of that name wins.
        // find_record_named gives that record's position inside the folder.
        if (auto found = find_record_named(scripts->as_list(), name)) {
            folder = item;
            k = *found;
            break;
        }
    }
    if (!folder) {
        m_host.log(format("Script '%@' not found in any folder.", { name }));
        return;
    }

    auto scripts = folder_scripts(*folder);
    Value moving = scripts[k];
    scripts.erase(scripts.begin() + static_cast<std::ptrdiff_t>(k));
    Value updated = with_scripts(*folder, std::move(scripts));
    // The folder is located in the library list by equality with the record as read, the same way
    // as in the folder list below.
    replace_first_equal(library, *folder, updated);
    // A new top-level record is built from the name and the moved record's identifier, so any
    // other fields of the moved record are not carried over.
    library.push_back(make_script_record(name, record_unique_id(moving)));
    m_host.store().set(keys::combinedDataSource, std::move(library));

    auto folders = m_host.store().list(keys::folders);
    replace_first_equal(folders, *folder, updated);
    m_host.store().set(keys::folders, std::move(folders));
    m_host.store().synchronize();

    m_host.grid().configureCollectionView();
    m_host.grid().reloadData();
    m_host.log(format("Moved script '%@' out of folder '%@'", { name, record_name(*folder) }));
}

static bool move_element(List& list, std::int64_t from, std::int64_t to)
{
    auto size = static_cast<std::int64_t>(list.size());
    // Both positions must lie inside the list; otherwise nothing moves and the answer is false.
    if (from < 0 || from >= size || to < 0 || to >= size)
        return false;
    Value moving = std::move(list[static_cast<size_t>(from)]);
    // Erasing first and then inserting at `to` leaves the item at final position `to`: in [a, b,
    // c], moving 0 to 2 gives [b, c, a].
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(moving));
    return true;
}

void LibraryMoves::collectionViewMoveItemAtIndexPathToIndexPath(GridLists lists, std::int64_t from, std::int64_t to)
{
    m_host.log("Move item at index path called");
    // The flag decides which list the positions refer to: the top level or the open folder's
    // scripts.
    if (lists.isInsideFolder)
        moveItemInsideFolder(lists, from, to);
    else
        moveItemAtTopLevel(lists, from, to);
}

void LibraryMoves::moveItemAtTopLevel(GridLists& lists, std::int64_t from, std::int64_t to)
{
    if (move_element(lists.collectionDataSource, from, to))
        m_host.grid().reapplyAnimationsToVisibleCells();
    // Stored even when unchanged: the grid's order is the order the user sees.
    m_host.store().set(keys::combinedDataSource, lists.collectionDataSource);

    m_host.grid().reapplyAnimationsToVisibleCells();
    m_host.grid().reloadData();
    m_host.grid().configureCollectionView();
    m_host.grid().reapplyAnimationsToVisibleCells();
}

void LibraryMoves::moveItemInsideFolder(GridLists& lists, std::int64_t from, std::int64_t to)
{
    if (move_element(lists.currentFolderDataSource, from, to)) {
        auto library = m_host.store().list(keys::combinedDataSource);
        // The folder is written back only if the grid's copy still equals a stored record. If the
        // store changed since the last grid build, nothing is stored and the rebuild below shows
        // the stored order.
        bool found = std::find(library.begin(), library.end(), lists.selectedFolder) != library.end();
        m_host.grid().reapplyAnimationsToVisibleCells();
        if (found) {
            // The folder as the grid last took it from the store; the folder
            // list's copy is equal to it.
            Value before = lists.selectedFolder;
            // The folder's scripts become the reordered list exactly as the grid holds it.
            Value updated = with_scripts(before, lists.currentFolderDataSource);
            replace_first_equal(library, before, updated);
            m_host.store().set(keys::combinedDataSource, std::move(library));
            auto folders = m_host.store().list(keys::folders);
            replace_first_equal(folders, before, std::move(updated));
            m_host.store().set(keys::folders, std::move(folders));
            m_host.grid().reapplyAnimationsToVisibleCells();
        }
    }
    // The grid build takes the top-level list and the open folder from the
    // store again; the grid's own top-level list is not stored here.
    m_host.grid().reapplyAnimationsToVisibleCells();
    m_host.grid().reloadData();
    m_host.grid().configureCollectionView();
    m_host.grid().reapplyAnimationsToVisibleCells();
}

}
