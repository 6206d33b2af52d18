// The home screen's menus: the add menu, the option sheet a long press on a
// tile brings up, and the screens the fixed controls open modally.

#include "home_menus.h"

#include "home/document_import.h"
#include "home/fixed_controls.h"
#include "home/folder_navigation.h"
#include "home/home_constants.h"
#include "home/home_grid.h"
#include "home/library_dialogs.h"
#include "home/rearrange.h"
#include "library/library_operations.h"

#include "library/library_records.h"
#include "library/store_keys.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"

namespace cw {

// Every sheet built here uses the action-sheet style; the message defaults to empty.
static std::unique_ptr<AlertController> make_sheet(AppContext& context, std::string title, std::string message = {})
{
    return std::make_unique<AlertController>(context, std::move(title), std::move(message), AlertStyle::ActionSheet);
}

// The view's origin is converted to root coordinates and kept with the view's own size, giving a
// rectangle that does not depend on the view staying alive.
static Rect frame_in_root(View const& view)
{
    return { view.convert_to_root({}), view.frame.size };
}

void HomeMenus::addScript()
{
    auto sheet = make_sheet(m_home.context(), "Add Script or Folder", "Choose an option");
    sheet->add_action("Create New Script", AlertActionStyle::Default, [this](AlertController&) { m_parts.dialogs.createScript(); });
    sheet->add_action("Import Existing Script", AlertActionStyle::Default, [this](AlertController&) { m_parts.import.present_picker(); });
    sheet->add_action("Create New Folder", AlertActionStyle::Default, [this](AlertController&) { m_parts.dialogs.createFolder(); });
    sheet->add_action("Cancel", AlertActionStyle::Cancel);
    // On a phone the sheet is shown without an anchor; elsewhere it points at the add button.
    if (m_home.context().window.idiom() != Idiom::Phone)
        sheet->popover_anchor = PopoverAnchor { "addScriptButton", &m_home.view(), frame_in_root(m_parts.controls.addScriptButton()) };
    m_home.present(std::move(sheet), true);
}

void HomeMenus::handleLongPress(GestureRecognizer& recognizer)
{
    // A press during rearrange mode is logged and ignored, because the tiles' recognisers are
    // meant to be off.
    if (m_parts.rearrange.isInRearrangeMode()) {
        m_home.context().log.line("Still calling long press when it shouldn't");
        return;
    }
    // Only the start of the press opens a sheet, so one press brings up one sheet rather than one
    // per state change.
    if (recognizer.state != GestureState::Began)
        return;
    // No path means the press came from a replaced grid or landed between tiles; a negative item
    // is also ignored.
    auto path = m_parts.grid.pressed_item(recognizer);
    if (!path || path->item < 0)
        return;
    auto position = static_cast<size_t>(path->item);
    if (m_parts.folders.isInsideFolder()) {
        auto const& scripts = m_parts.folders.currentFolderDataSource();
        if (position < scripts.size())
            present_option_sheet(path->item, scripts[position]);
        return;
    }
    // The top level reads the store as it is now; a position beyond its end brings up nothing.
    auto stored = m_home.context().defaults.list(keys::combinedDataSource);
    if (position < stored.size())
        present_option_sheet(path->item, stored[position]);
}

void HomeMenus::present_option_sheet(std::int64_t position, Value const& record)
{
    auto name = record_name(record);
    bool inside = m_parts.folders.isInsideFolder();
    std::unique_ptr<AlertController> sheet;
    // Inside a folder only scripts get a sheet; at the top level folders and scripts get their own
    // sheets, and any other record returns without one.
    if (inside && is_script_record(record)) {
        sheet = make_sheet(m_home.context(), "Script Options");
        // Script actions capture the name, so they still act on the same script after positions
        // shift; folder actions below capture the position instead.
        sheet->add_action("Move Out of Folder", AlertActionStyle::Default, [this, name](AlertController&) { m_parts.operations.moves().moveScriptWithName(name); });
        sheet->add_action("Re-arrange", AlertActionStyle::Default, [this](AlertController&) { m_parts.rearrange.enterRearrangeMode(); });
        sheet->add_action("Delete", AlertActionStyle::Destructive, [this, name](AlertController&) { m_parts.operations.deletion().deleteScriptWithName(name); });
    } else if (!inside && is_folder_record(record)) {
        sheet = make_sheet(m_home.context(), "Folder Options");
        sheet->add_action("Rename", AlertActionStyle::Default, [this, position](AlertController&) { m_parts.dialogs.showRenameFolderAlertForFolderAtIndex(position); });
        sheet->add_action("Re-arrange", AlertActionStyle::Default, [this](AlertController&) { m_parts.rearrange.enterRearrangeMode(); });
        sheet->add_action("Delete Folder", AlertActionStyle::Destructive, [this, position](AlertController&) { m_parts.dialogs.confirmFolderDeletionForFolderAtIndex(position); });
    } else if (!inside && is_script_record(record)) {
        sheet = make_sheet(m_home.context(), "Script Options");
        sheet->add_action("Move to Folder", AlertActionStyle::Default, [this, position](AlertController&) { m_parts.dialogs.showFolderSelectionSheetForScriptAtIndex(position); });
        sheet->add_action("Re-arrange", AlertActionStyle::Default, [this](AlertController&) { m_parts.rearrange.enterRearrangeMode(); });
        sheet->add_action("Delete", AlertActionStyle::Destructive, [this, name](AlertController&) { m_parts.operations.deletion().deleteScriptWithName(name); });
    } else {
        return;
    }
    sheet->add_action("Cancel", AlertActionStyle::Cancel);
    // The grid has one section, so the pressed tile is section 0 at the same position.
    anchor_to_tile(*sheet, { 0, position });
    m_home.present(std::move(sheet), true);
}

// On a tablet a sheet is a popover; it points at the pressed tile, given as
// a rectangle of the screen's view so that the anchor outlives the tile.
void HomeMenus::anchor_to_tile(AlertController& sheet, IndexPath path)
{
    if (m_home.context().window.idiom() == Idiom::Phone)
        return;
    auto& root = m_home.view();
    // Fallback when the tile is not on screen: a 1 by 1 point at the centre, for example at 512,
    // 384 in a 1024 by 768 view.
    Rect where { { root.frame.size.width / 2, root.frame.size.height / 2 }, { 1, 1 } };
    if (auto* tile = m_parts.grid.tile_at(path))
        where = frame_in_root(*tile);
    sheet.popover_anchor = PopoverAnchor { {}, &root, where };
}

void HomeMenus::presentVideoViewController()
{
    // When the registry yields no gallery, nothing is presented.
    if (auto gallery = m_home.context().storyboard.instantiate(m_home.context(), home::video_gallery_identifier))
        m_home.present(std::move(gallery), true);
}

void HomeMenus::remoteControlAction()
{
    auto remote = m_home.context().storyboard.instantiate(m_home.context(), "RemoteID");
    if (!remote)
        return;
    // The remote is shown full screen; when it cannot be created, the action does nothing.
    remote->modal_presentation_style = ModalPresentationStyle::FullScreen;
    m_home.present(std::move(remote), true);
}

}
