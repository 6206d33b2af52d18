/*
 * Carries out the folder operations against the store. Each one reads the library list and the
 * folder list, builds changed copies, writes both back, and then has the grid rebuilt and
 * reloaded. A folder record is kept equal in both lists, so a rename or delete finds the folder
 * list's copy by equality with the record as it stood before the change. Deleting a folder also
 * removes the title, text and settings of each script record it holds from the parallel script
 * lists.
 */
#include "library_folders.h"

#include "library/library_dialogs.h"
#include "library/library_records.h"
#include "library/script_lists.h"
#include "library/store_keys.h"
#include "platform/foundation/format.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"

namespace cw {

bool LibraryFolders::scriptNameExists(std::string const& name) const
{
    // Only whether a position comes back matters here, not which one.
    return find_script_index(m_host.store().list(keys::scriptTitlesArray), name).has_value();
}

// Only top-level names count: a script named like the new folder inside
// some folder does not block it.
static bool top_level_name_taken(List const& library, std::string const& name)
{
    for (auto const& item : library) {
        auto const* field = item.field(records::name);
        // A record with no name field, or with a name that is not a string, never matches.
        if (field && field->is_string() && field->as_string() == name)
            return true;
    }
    return false;
}

void LibraryFolders::createFolderWithName(std::string const& name)
{
    auto library = m_host.store().list(keys::combinedDataSource);
    // A taken name stores nothing. The dialog's callback calls this method again with the new
    // text, so that text goes through the same check.
    if (top_level_name_taken(library, name)) {
        m_host.presenter().present(make_duplicate_folder_name_alert(m_host.context(), [this](std::string const& other) {
            createFolderWithName(other);
        }),
            true);
        return;
    }
    // The same record goes into both lists, so the two copies start equal. Later renames, moves
    // and deletes rely on this when they look the copy up by equality.
    Value folder = make_folder_record(name);
    library.push_back(folder);
    m_host.store().set(keys::combinedDataSource, std::move(library));
    auto folders = m_host.store().list(keys::folders);
    folders.push_back(std::move(folder));
    m_host.store().set(keys::folders, std::move(folders));

    m_host.grid().reloadData();
    m_host.grid().configureCollectionView();
}

void LibraryFolders::renameFolderAtIndex(std::int64_t index, std::string const& text)
{
    // An empty text leaves both lists untouched.
    if (text.empty())
        return;
    auto library = m_host.store().list(keys::combinedDataSource);
    if (index < 0 || static_cast<size_t>(index) >= library.size())
        return;
    auto& item = library[static_cast<size_t>(index)];
    // The old record is kept because the folder list's copy is found by equality with it, not by
    // position.
    Value before = item;
    item = with_name(item, text);
    Value renamed = item;
    m_host.store().set(keys::combinedDataSource, std::move(library));

    auto folders = m_host.store().list(keys::folders);
    replace_first_equal(folders, before, std::move(renamed));
    m_host.store().set(keys::folders, std::move(folders));

    m_host.grid().configureCollectionView();
    m_host.grid().reloadData();
}

void LibraryFolders::deleteFolderAtIndex(std::int64_t index)
{
    auto library = m_host.store().list(keys::combinedDataSource);
    auto folders = m_host.store().list(keys::folders);
    // The script lists are loaded before the checks; on a rejected index they are dropped and
    // nothing is written.
    auto scripts = ScriptLists::load(m_host.store());

    if (index < 0 || static_cast<size_t>(index) >= library.size()) {
        m_host.log(format("Invalid index: %ld", { index }));
        return;
    }
    auto position = library.begin() + static_cast<std::ptrdiff_t>(index);
    // Only a folder record can be deleted here; a script at that position is refused with a log
    // line.
    if (!is_folder_record(*position)) {
        m_host.log(format("Invalid item type at index %ld. It's not a folder.", { index }));
        return;
    }
    // Copied before the erase so its scripts can still be read afterwards.
    Value folder = *position;
    library.erase(position);
    remove_all_equal(folders, folder);

    // The folder's scripts go with it. A record whose name matches no title
    // has nothing else to remove.
    for (auto const& script : folder_scripts(folder)) {
        if (!is_script_record(script))
            continue;
        if (auto k = find_script_index(scripts.titles, record_name(script)))
            scripts.remove_at(*k);
    }

    // A copy taken before the list is moved into the store, kept for the log line below.
    Value updated = library;
    m_host.store().set(keys::combinedDataSource, std::move(library));
    m_host.store().set(keys::folders, std::move(folders));
    scripts.store_titles(m_host.store());
    scripts.store_texts(m_host.store());
    scripts.store_settings(m_host.store());
    // Runs after all five lists are written.
    m_host.store().synchronize();
    m_host.log(format("Folder deleted successfully. Updated combinedDataSource: %@", { describe(updated) }));

    m_host.grid().configureCollectionView();
    m_host.grid().reloadData();
}

}
