/*
 * Keeps which folder the home screen has open, by name, along with copies of that folder's record
 * and scripts: open sets all of them, leave drops the name, follow refreshes the copies from a new
 * library list, and shown_items picks the list the grid shows.
 */
#include "folder_navigation.h"

#include "library/library_records.h"
#include "library/store_keys.h"

namespace cw {

void FolderNavigation::open(Value const& record)
{
    m_name = record_name(record);
    m_folder = record;
    m_inside = true;
    m_scripts = folder_scripts(record);
}

void FolderNavigation::leave()
{
    m_name.reset();
    m_inside = false;
}

void FolderNavigation::follow(List const& library)
{
    if (!m_name)
        return;
    for (auto const& item : library) {
        if (is_folder_record(item) && record_name(item) == *m_name) {
            m_folder = item;
            m_scripts = folder_scripts(item);
            return;
        }
    }
    m_folder = Value {};
    m_scripts.clear();
}

List const& FolderNavigation::shown_items(List const& library) const
{
    // Returned when no folder of the open name exists, so the returned reference stays valid after
    // the call.
    static List const none;
    if (!m_name)
        return library;
    for (auto const& item : library) {
        if (is_folder_record(item) && record_name(item) == *m_name) {
            auto const* scripts = item.field(records::scripts);
            return scripts && scripts->is_list() ? scripts->as_list() : none;
        }
    }
    return none;
}

}
