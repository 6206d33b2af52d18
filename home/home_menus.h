#pragma once

// The home screen's menus: the add menu, the option sheet a long press on a
// tile brings up, and the screens the fixed controls open modally.

#include "platform/foundation/value.h"

#include <cstdint>

namespace cw {

class AlertController;
class DocumentImport;
class FixedControls;
class FolderNavigation;
class GestureRecognizer;
class HomeGrid;
class LibraryDialogs;
class LibraryOperations;
class RearrangeMode;
class Screen;
struct IndexPath;

class HomeMenus {
public:
    // What the menus lead to. All are the home screen's own parts and live
    // as long as the menus.
    struct Parts {
        HomeGrid& grid;
        FolderNavigation& folders;
        RearrangeMode& rearrange;
        LibraryDialogs& dialogs;
        LibraryOperations& operations;
        DocumentImport& import;
        FixedControls& controls;
    };
    HomeMenus(Screen& home, Parts parts)
        : m_home(home)
        , m_parts(parts)
    {
    }

    void addScript();
    void handleLongPress(GestureRecognizer&);
    void presentVideoViewController();
    void remoteControlAction();

private:
    void present_option_sheet(std::int64_t position, Value const& record);
    void anchor_to_tile(AlertController&, IndexPath);

    Screen& m_home;
    Parts m_parts;
};

}
