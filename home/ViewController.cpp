#include "ViewController.h"

#include "library/library_records.h"
#include "library/store_keys.h"
#include "platform/ui/app_context.h"

namespace cw {

ViewController::ViewController(AppContext& context)
    : Screen(context)
{
    title = "Scripts";
    m_grid.on_long_press = [this](GestureRecognizer& recognizer) { m_menus.handleLongPress(recognizer); };
}

ViewController::~ViewController() = default;

void ViewController::loadView()
{
    auto root = std::make_unique<View>(context().window.bounds());
    root->background = home::grid_background;
    m_controls.build(*root, context().window.size().width,
        {
            .video_gallery = [this] { m_menus.presentVideoViewController(); },
            .remote = [this] { m_menus.remoteControlAction(); },
            .done_rearranging = [this] { m_rearrange.exitRearrangeMode(); },
            .add = [this] { m_menus.addScript(); },
        });
    set_view(std::move(root));
}

// The grid build takes the library list from the store each time; the
// titles and texts of the scripts stay in the store, and a tap reads them
// there.
void ViewController::viewDidLoad()
{
    m_rearrange.reset();
    context().window.status_bar_light_content = true;
    rebuildLibraryListIfNeeded();

    m_grid.configureCollectionView();
    m_grid.reloadData();
}

void ViewController::viewDidAppear(bool animated)
{
    m_grid.reloadData();
    Screen::viewDidAppear(animated);
    m_grid.reloadData();
    m_grid.configureCollectionView();
}

// The window changed size: the controls and the grid follow it.
void ViewController::viewWillLayoutSubviews()
{
    m_controls.layout(context().window.size().width);
    m_grid.layout();
}

// Stores made before the library list existed, or whose library list was
// emptied, get one top-level record per title, followed by the stored
// folders. A library list with records is never touched.
void ViewController::rebuildLibraryListIfNeeded()
{
    auto& store = context().defaults;
    auto stored_library = store.object(keys::combinedDataSource);
    auto stored_folders = store.object(keys::folders);
    if (stored_library && stored_library->is_list() && !stored_library->as_list().empty())
        return;

    List library;
    for (auto const& title : string_list(store.list(keys::scriptTitlesArray)))
        library.push_back(make_script_record(title, generateUniqueIDForScriptName(title)));
    if (stored_folders && stored_folders->is_list()) {
        for (auto const& folder : stored_folders->as_list())
            library.push_back(folder);
    }
    store.set(keys::combinedDataSource, std::move(library));
    store.set(keys::folders, stored_folders ? *stored_folders : Value(List {}));
    store.synchronize();
}

std::string ViewController::generateUniqueIDForScriptName(std::string const& name) const
{
    return cw::generateUniqueIDForScriptName(name, context().loop.seconds_since_1970());
}

void ViewController::describe(Record& record) const
{
    record["isInRearrangeMode"] = m_rearrange.isInRearrangeMode();
    record["isInsideFolder"] = m_folders.isInsideFolder();
    if (auto const& name = m_folders.selectedFolderName())
        record["selectedFolderName"] = *name;
    record["itemCount"] = static_cast<std::int64_t>(m_grid.shown_items().size());
}

}
