/*
 * Deletes a script by name after confirmation. First its record comes out of the combined library
 * list, and out of the folders list too when it sat in a folder. Then its title, text and settings
 * come out at the position of its title. Finally the grid is rebuilt. LibraryDeletion reaches the
 * store, grid, log and presenter through m_host. remove_script_record_with_name is a free function
 * because the editor's delete calls it as well.
 */
#include "library_deletion.h"

#include "library/library_dialogs.h"
#include "library/library_records.h"
#include "library/script_lists.h"
#include "library/store_keys.h"
#include "platform/foundation/format.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"

namespace cw {

void LibraryDeletion::deleteScriptWithName(std::string const& name)
{
    // The name is captured by value, so it is still there when the confirmation is answered.
    m_host.presenter().present(make_delete_script_confirmation(m_host.context(), name, [this, name] {
        deleteScriptConfirmedWithName(name);
    }),
        true);
}

void LibraryDeletion::deleteScriptConfirmedWithName(std::string const& name)
{
    auto removal = removeScriptRecordWithName(name);
    // When no record is found, the log notes it and the title, text and settings lists stay
    // untouched.
    if (!removal.found()) {
        m_host.log(format("Script '%@' not found for deletion.", { name }));
        return;
    }
    removeScriptDataWithName(name);

    m_host.grid().configureCollectionView();
    m_host.grid().reloadData();
    if (removal.where == RecordRemoval::Where::Folder)
        m_host.log(format("Deleted script '%@' from folder '%@'", { name, removal.folder_name }));
    else
        m_host.log(format("Deleted script '%@'", { name }));
}

RecordRemoval LibraryDeletion::removeScriptRecordWithName(std::string const& name)
{
    return remove_script_record_with_name(m_host.store(), name);
}

// The first match in list order decides: a folder holding the name that
// comes before a top-level script of that name wins, and the reverse.
RecordRemoval remove_script_record_with_name(Defaults& store, std::string const& name)
{
    auto library = store.list(keys::combinedDataSource);
    for (size_t i = 0; i < library.size(); ++i) {
        Value item = library[i];
        // Within the first folder holding the name, only the first script of that name is removed.
        // That folder is then found in both lists by equality with its unmodified copy.
        if (is_folder_record(item)) {
            auto scripts = folder_scripts(item);
            auto k = find_record_named(scripts, name);
            if (!k)
                continue;
            Value folder = item;
            scripts.erase(scripts.begin() + static_cast<std::ptrdiff_t>(*k));
            Value updated = with_scripts(folder, std::move(scripts));
            replace_first_equal(library, folder, updated);
            store.set(keys::combinedDataSource, std::move(library));
            auto folders = store.list(keys::folders);
            replace_first_equal(folders, folder, std::move(updated));
            store.set(keys::folders, std::move(folders));
            return { RecordRemoval::Where::Folder, record_name(folder) };
        }
        if (is_script_record(item) && record_name(item) == name) {
            Value script = item;
            // Every record equal to this one is removed, not only the one at position i.
            remove_all_equal(library, script);
            store.set(keys::combinedDataSource, std::move(library));
            return { RecordRemoval::Where::TopLevel, {} };
        }
    }
    // An empty result, whose found() is false.
    return {};
}

void LibraryDeletion::removeScriptDataWithName(std::string const& name)
{
    auto scripts = ScriptLists::load(m_host.store());
    auto k = find_script_index(scripts.titles, name);
    // When no title matches, no data is removed, even though the record already is.
    if (!k)
        return;
    scripts.remove_at(*k);
    scripts.store_titles(m_host.store());
    scripts.store_texts(m_host.store());
    scripts.store_settings(m_host.store());
}

}
