// The editor's load, layout and keyboard handling. Saving and deleting are
// in editor_save.cpp.

#include "editScriptViewController.h"

#include "library/library_records.h"
#include "library/store_keys.h"
#include "library/welcome_text.h"
#include "platform/foundation/format.h"
#include "platform/services/text_layout.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"
#include "platform/ui/editable_text_view.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_controller.h"

#include <algorithm>

namespace cw {

// Height of the button bar; the text view starts directly below it.
static constexpr double bar_height = 44;
static Color const editor_background { 0.22, 0.22, 0.22, 1 };

editScriptViewController::editScriptViewController(AppContext& context)
    : Screen(context)
{
    title = "Edit Script";
}

static std::unique_ptr<Button> make_bar_button(char const* name, char const* title)
{
    auto button = std::make_unique<Button>();
    button->name = name;
    button->title = title;
    button->title_color = Color::white();
    return button;
}

void editScriptViewController::loadView()
{
    auto root = std::make_unique<View>(context().window.bounds());
    root->background = editor_background;

    // Pointers to views owned by the root view; they stay valid as long as the root does, once
    // set_view has taken it.
    cancelButton = &root->add_subview(make_bar_button("cancelButton", "Cancel"));
    cancelButton->on_tap = [this] {
        if (auto* navigation = navigation_controller())
            navigation->pop(true);
    };
    deleteButton = &root->add_subview(make_bar_button("deleteButton", "Delete"));
    deleteButton->title_color = Color { 1, 0.23, 0.19, 1 };
    deleteButton->on_tap = [this] { deleteScript(); };
    saveButton = &root->add_subview(make_bar_button("saveButton", "Save"));
    saveButton->on_tap = [this] { saveScript(); };

    // Added last, so the text view is in front of everything else.
    auto text = std::make_unique<EditableTextView>(context().services.shared<TextLayout>());
    text->name = "editTextView";
    text->background = Color::black();
    text->text_color = Color::white();
    text->set_font_size(20);
    text->on_change = [this](EditableTextView& view) { textViewDidChange(view); };
    editTextView = &root->add_subview(std::move(text));

    set_view(std::move(root));
    // Laid out once here so frames exist before the first layout pass; viewWillLayoutSubviews lays
    // out again on every pass.
    layout();
}

// A bar along the top with Cancel on the left, Delete in the middle and
// Save on the right; the text fills the rest of the screen.
void editScriptViewController::layout()
{
    auto size = context().window.size();
    // A 390-point-wide window gives three 130-point buttons at x 0, 130 and 260.
    double third = size.width / 3;
    // Below the navigation bar, which would otherwise cover the buttons.
    double top = NavigationController::top_inset_for(*this);
    cancelButton->frame = { { 0, top }, { third, bar_height } };
    deleteButton->frame = { { third, top }, { third, bar_height } };
    saveButton->frame = { { 2 * third, top }, { third, bar_height } };
    double text_top = top + bar_height;
    // The height is clamped at zero: with a window 80 high and a text top of 47 + 44 = 91, the
    // text view gets height 0 rather than −11.
    editTextView->frame = { { 0, text_top }, { size.width, std::max(0.0, size.height - text_top) } };
}

void editScriptViewController::viewWillLayoutSubviews()
{
    layout();
}

void editScriptViewController::viewDidLoad()
{
    // The tokens are kept in members, and the handlers capture this.
    m_keyboard_show = context().notifications.observe(keyboard_will_show_notification, nullptr, [this] { keyboardWillShow(); });
    m_keyboard_hide = context().notifications.observe(keyboard_will_hide_notification, nullptr, [this] { keyboardWillHide(); });

    scriptIndex = context().defaults.integer(keys::currentlyEditingIndex);
    // The working lists must be loaded before chooseMode, which reads the text at scriptIndex from
    // scriptText.
    loadWorkingLists();
    context().log.line(format("Script index = %d", { scriptIndex }));
    chooseMode();
    // Taken after chooseMode has set the text, so back_requested compares against what the editor
    // opened with (welcome, imported or stored text), not against an empty view.
    m_opening_text = editTextView->text();
}

bool editScriptViewController::back_requested()
{
    // Unchanged text lets the pop go ahead. Otherwise false holds the pop, and the Discard action
    // pops by itself.
    if (editTextView->text() == m_opening_text)
        return true;
    auto alert = std::make_unique<AlertController>(context(), "Discard Changes?",
        "The text you typed has not been saved.", AlertStyle::Alert);
    alert->add_action("Keep Editing", AlertActionStyle::Cancel);
    alert->add_action("Discard", AlertActionStyle::Destructive, [this](AlertController&) {
        if (auto* navigation = navigation_controller())
            navigation->pop(true);
    });
    present(std::move(alert), true);
    return false;
}

void editScriptViewController::loadWorkingLists()
{
    auto& store = context().defaults;
    // These are copies; each save writes a whole list back.
    scriptText = store.list(keys::scriptTextArray);
    scriptTitles = store.list(keys::scriptTitlesArray);
    settingsLists = ScriptSettingLists::load(store);
}

void editScriptViewController::chooseMode()
{
    auto& store = context().defaults;
    // Imported is checked first, so it wins even when isNewScript is also set. The isNewScript
    // member is left as it was, and saveScript reads the imported flag again.
    if (store.boolean(keys::isImportedScript)) {
        editTextView->set_text(store.string(keys::ImportedText));
        deleteButton->enabled = false;
    } else if (store.boolean(keys::isNewScript)) {
        isNewScript = true;
        editTextView->set_text(welcome_text());
        deleteButton->enabled = false;
    } else {
        isNewScript = false;
        scriptIndex = store.integer(keys::currentlyEditingIndex);
        // A negative or out-of-range index, or a non-string entry, opens with empty text: index 5
        // with 3 stored texts shows "".
        bool known = scriptIndex >= 0 && static_cast<size_t>(scriptIndex) < scriptText.size();
        editTextView->set_text(known && scriptText[static_cast<size_t>(scriptIndex)].is_string() ? scriptText[static_cast<size_t>(scriptIndex)].as_string() : std::string {});
    }
}

std::string editScriptViewController::generateUniqueIDForScriptName(std::string const& name) const
{
    // Passes the name and the loop clock's current seconds since 1970 to the free function of the
    // same name.
    return cw::generateUniqueIDForScriptName(name, context().loop.seconds_since_1970());
}

// The keyboard covers the bottom of the text; a bottom inset of its height
// lets the end of the text scroll above it.
void editScriptViewController::keyboardWillShow()
{
    // With no keyboard frame known, the bottom inset is 0, the same as with the keyboard hidden.
    double height = context().window.keyboard_frame ? context().window.keyboard_frame->size.height : 0;
    // Only the bottom inset changes; any other insets are kept.
    EdgeInsets insets = editTextView->content_inset;
    insets.bottom = height;
    editTextView->content_inset = insets;
    editTextView->scroll_indicator_insets = insets;
}

void editScriptViewController::keyboardWillHide()
{
    // Every inset is cleared, not only the bottom one.
    editTextView->content_inset = {};
    editTextView->scroll_indicator_insets = {};
}

void editScriptViewController::textViewDidChange(EditableTextView& view)
{
    // Scrolls the selection into view after each change, so the caret stays visible while typing.
    view.scroll_range_to_visible(view.selected_range());
}

void editScriptViewController::describe(Record& record) const
{
    record["isNewScript"] = isNewScript;
    record["scriptIndex"] = scriptIndex;
    // Before loadView there is no delete button, and it reports false.
    record["deleteEnabled"] = deleteButton ? deleteButton->enabled : false;
}

}
