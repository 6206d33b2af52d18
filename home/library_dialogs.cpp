// The home screen's dialogs and sheets that lead to the library operations:
// naming a new script or folder, renaming and deleting a folder, and
// choosing the folder a script moves into. Each answer runs after its
// dialog is gone, and reads the typed text then.

#include "library_dialogs.h"

#include "library/library_operations.h"

#include "library/library_records.h"
#include "library/store_keys.h"
#include "platform/foundation/format.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

namespace cw {

// The style defaults to a centred alert; only the folder sheet passes ActionSheet. The caller owns
// the alert until it is moved into present.
static std::unique_ptr<AlertController> make_alert(AppContext& context, std::string title, std::string message, AlertStyle style = AlertStyle::Alert)
{
    return std::make_unique<AlertController>(context, std::move(title), std::move(message), style);
}

void LibraryDialogs::createScript()
{
    auto alert = make_alert(m_home.context(), "Create New Script", "Enter script name");
    // The name field has no placeholder and offers an ASCII-capable keyboard.
    alert->add_text_field({}, KeyboardType::AsciiCapable);
    // The name is taken as typed: no trimming, and an empty name is a name.
    alert->add_action("Create Script", AlertActionStyle::Default, [this](AlertController& answered) {
        createScriptNamed(answered.field_text(0));
    });
    m_home.present(std::move(alert), true);
}

// A taken name brings up a prompt whose OK opens the naming dialog again, with the field empty.
void LibraryDialogs::createScriptNamed(std::string const& name)
{
    if (m_operations.folders().scriptNameExists(name)) {
        promptScriptNameExists();
        return;
    }
    // These are the working keys the editor reads when it loads: temporaryTitle is the name its
    // save stores. isImportedScript must be cleared because the editor checks it before
    // isNewScript, and a true value left over from an earlier import would open the import's text
    // instead of the welcome text.
    auto& store = m_home.context().defaults;
    store.set(keys::temporaryTitle, name);
    store.set_boolean(keys::isNewScript, true);
    store.set_boolean(keys::isImportedScript, false);
    // Without a navigation controller nothing opens, but the keys above are already written.
    if (auto* navigation = m_home.navigation_controller())
        navigation->push(m_home.context().storyboard.instantiate(m_home.context(), "editScriptID"), true);
}

void LibraryDialogs::promptScriptNameExists()
{
    auto alert = make_alert(m_home.context(), "Script Name Exists", "A script with this name already exists. Please choose another name.");
    alert->add_action("OK", AlertActionStyle::Default, [this](AlertController&) { createScript(); });
    m_home.present(std::move(alert), true);
}

void LibraryDialogs::createFolder()
{
    auto alert = make_alert(m_home.context(), "Create a New Folder", "Enter a name for the new folder");
    alert->add_text_field("Folder Name");
    alert->add_action("Save", AlertActionStyle::Default, [this](AlertController& answered) {
        auto name = answered.field_text(0);
        // An empty name creates nothing; Cancel does nothing either.
        if (!name.empty())
            m_operations.folders().createFolderWithName(name);
    });
    alert->add_action("Cancel", AlertActionStyle::Cancel);
    m_home.present(std::move(alert), true);
}

void LibraryDialogs::showRenameFolderAlertForFolderAtIndex(std::int64_t index)
{
    auto alert = make_alert(m_home.context(), "Rename Folder", "Enter the new folder name:");
    alert->add_text_field("New Folder Name");
    alert->add_action("Cancel", AlertActionStyle::Cancel);
    // The index is captured when the dialog is built, so the rename goes to whatever folder is at
    // that position when Rename is tapped.
    alert->add_action("Rename", AlertActionStyle::Default, [this, index](AlertController& answered) {
        auto text = answered.field_text(0);
        if (!text.empty())
            m_operations.folders().renameFolderAtIndex(index, text);
    });
    m_home.present(std::move(alert), true);
}

void LibraryDialogs::confirmFolderDeletionForFolderAtIndex(std::int64_t index)
{
    auto alert = make_alert(m_home.context(), "Confirm Deletion", "Are you sure you want to delete this folder and its contents?");
    alert->add_action("Cancel", AlertActionStyle::Cancel);
    alert->add_action("Delete", AlertActionStyle::Destructive, [this, index](AlertController&) {
        m_home.context().log.line(format("Deleting folder at index: %ld", { index }));
        // The folder is deleted at the captured index with no further check here.
        m_operations.folders().deleteFolderAtIndex(index);
    });
    m_home.present(std::move(alert), true);
}

// The folders are listed in library order, as the grid shows them, and the
// chosen position is a position in that same order.
void LibraryDialogs::showFolderSelectionSheetForScriptAtIndex(std::int64_t script)
{
    auto sheet = make_alert(m_home.context(), "Select Folder", {}, AlertStyle::ActionSheet);
    // Only folder records advance the count, so scripts between folders do not shift positions: a
    // library of script A, folder X, script B, folder Y gives X position 0 and Y position 1.
    std::int64_t folder = 0;
    // The library is read once, when the sheet is built; each action keeps the folder position it
    // had then.
    for (auto const& item : m_home.context().defaults.list(keys::combinedDataSource)) {
        if (!is_folder_record(item))
            continue;
        sheet->add_action(record_name(item), AlertActionStyle::Default, [this, script, folder](AlertController&) {
            m_operations.moves().moveScriptAtIndexToFolder(script, folder);
        });
        ++folder;
    }
    sheet->add_action("Cancel", AlertActionStyle::Cancel);
    auto& root = m_home.view();
    // On a tablet the sheet shows as a popover, anchored to a 1×1 rectangle at the centre of the
    // root view: a 1024×768 view puts it at (512, 384).
    if (m_home.context().window.is_tablet())
        sheet->popover_anchor = PopoverAnchor { {}, &root, { { root.frame.size.width / 2, root.frame.size.height / 2 }, { 1, 1 } } };
    m_home.present(std::move(sheet), true);
}

}
