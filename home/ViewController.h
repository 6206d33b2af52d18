#pragma once

// The home screen. It shows the library as a grid of script and folder
// tiles and is the first screen of the navigation stack; the prompter and
// the editor are pushed from it and come back to it.
//
// The screen itself is a thin face: its lifecycle, what it reads from the
// store when it loads and each time it comes back into view, and the
// start-up rebuild of the library list for stores written before the
// library list existed. The work is done by parts it owns, each with its own
// state and the product's names for its operations:
// - FixedControls (fixed_controls.h): the strip of buttons below the
//   navigation bar;
// - HomeGrid (home_grid.h): the grid build, the tiles, the toolbar, and what
//   a tap opens; the grid the library operations rebuild;
// - FolderNavigation (folder_navigation.h): the open folder;
// - RearrangeMode (rearrange.h): rearrange mode;
// - HomeMenus (home_menus.h): the add menu, the option sheets and the modal
//   screens;
// - LibraryDialogs (library_dialogs.h) and LibraryOperations (library/):
//   the dialogs that change the library and the operations they lead to;
// - DocumentImport (document_import.h): importing a document as a script.

#include "home/document_import.h"
#include "home/fixed_controls.h"
#include "home/folder_navigation.h"
#include "home/home_constants.h"
#include "home/home_grid.h"
#include "home/home_menus.h"
#include "home/library_dialogs.h"
#include "home/rearrange.h"
#include "library/library_operations.h"
#include "platform/ui/screen.h"

#include <string>

namespace cw {

class ViewController : public Screen {
public:
    explicit ViewController(AppContext&);
    ~ViewController() override;

    char const* class_name() const override { return "ViewController"; }
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void describe(Record&) const override;

    std::string generateUniqueIDForScriptName(std::string const& name) const;

    // The screen's parts, for the automation that drives the screen the way
    // a person does and reads back what it shows.
    HomeGrid& grid() { return m_grid; }
    FolderNavigation const& folders() const { return m_folders; }
    RearrangeMode& rearrange() { return m_rearrange; }
    HomeMenus& menus() { return m_menus; }
    LibraryDialogs& dialogs() { return m_dialogs; }
    LibraryOperations& library() { return m_library; }
    DocumentImport& document_import() { return m_import; }
    FixedControls const& controls() const { return m_controls; }

private:
    friend class ViewControllerTestApi;

    void rebuildLibraryListIfNeeded();

    // The parts refer to one another by reference (the grid to rearrange
    // mode and the library operations, which come after it); each lives
    // exactly as long as the screen.
    FixedControls m_controls;
    FolderNavigation m_folders;
    HomeGrid m_grid { *this, m_folders, m_controls, m_rearrange, m_library };
    RearrangeMode m_rearrange { m_grid, m_controls };
    LibraryOperations m_library { *this, m_grid };
    LibraryDialogs m_dialogs { *this, m_library };
    DocumentImport m_import { *this };
    HomeMenus m_menus { *this, { m_grid, m_folders, m_rearrange, m_dialogs, m_library, m_import, m_controls } };
};

}
