#pragma once

// The home screen's dialogs and sheets that lead to the library operations:
// naming a new script or folder, renaming and deleting a folder, and
// choosing the folder a script moves into. Each answer runs after its
// dialog is gone, and reads the typed text then.

#include <cstdint>
#include <string>

namespace cw {

class LibraryOperations;
class Screen;

class LibraryDialogs {
public:
    // Dialogs are presented on `home`, and lead to `operations`.
    LibraryDialogs(Screen& home, LibraryOperations& operations)
        : m_home(home)
        , m_operations(operations)
    {
    }

    void createScript();
    void promptScriptNameExists();
    void createFolder();
    void showRenameFolderAlertForFolderAtIndex(std::int64_t index);
    void confirmFolderDeletionForFolderAtIndex(std::int64_t index);
    void showFolderSelectionSheetForScriptAtIndex(std::int64_t script);

private:
    void createScriptNamed(std::string const& name);

    Screen& m_home;
    LibraryOperations& m_operations;
};

}
