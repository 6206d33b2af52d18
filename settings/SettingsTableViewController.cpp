/*
 * Runs the settings screen that edits one script's settings and, separately, the horizontal mirror
 * shared by every script. Loading, the colour pickers' outcomes and the save go to the
 * ScriptSettings member, which owns the script's row and its controls. The horizontal mirror is
 * kept twice: as the single flag "hasHMirrorOn", stored and announced to the prompter on each
 * toggle and each appearance, and as a per-script list written only on close. m_horimirrorSwitch
 * must be set before viewDidLoad runs, because it is dereferenced there and in later handlers.
 */
#include "SettingsTableViewController.h"

#include "library/store_keys.h"
#include "platform/foundation/format.h"
#include "platform/ui/app_context.h"
#include "library/notifications.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/stepper.h"
#include "platform/ui/switch.h"

namespace cw {

SettingsTableViewController::SettingsTableViewController(AppContext& context)
    : TableViewController(context)
{
}

void SettingsTableViewController::viewDidLoad()
{
    // The recognizer is added to the root view, so a pan anywhere on the screen reaches
    // handlePanGesture.
    auto pan = std::make_unique<GestureRecognizer>(GestureRecognizer::Type::Pan);
    pan->on_action = [this](GestureRecognizer& recognizer) { handlePanGesture(recognizer); };
    view().add_gesture_recognizer(std::move(pan));
    // The script's row is read here, once per screen; every later store goes through that copy.
    m_settings.load();
    // This list is kept as read at load and written back by storeHorizontalMirror on close.
    m_isHorizontalMirrorModeArray = context().defaults.list(keys::isHorizontalMirrorModeArray);
    m_horimirrorSwitch->set_on(context().defaults.boolean(keys::hasHMirrorOn));
}

void SettingsTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // Links are laid out again before each appearance and on each layout pass, so they follow the
    // current bounds.
    m_links.viewDidLayoutSubviews();
}

void SettingsTableViewController::viewWillLayoutSubviews()
{
    // The root view takes the window's bounds on every layout pass.
    view().frame = context().window.bounds();
    m_links.viewDidLayoutSubviews();
}

void SettingsTableViewController::viewDidAppear(bool)
{
    // The flag is announced on every appearance, so a prompter that missed a toggle still ends up
    // matching the stored value.
    bool on = context().defaults.boolean(keys::hasHMirrorOn);
    context().notifications.post(on ? notifications::HMirrorTurnedOnNotification : notifications::HMirrorTurnedOffNotification);
    m_horimirrorSwitch->set_on(on);
    context().log.line(on ? "Horizontal Mirror is ON" : "Horizontal Mirror is OFF");
}

int SettingsTableViewController::numberOfSectionsInTableView(TableView&)
{
    return 3;
}

int SettingsTableViewController::tableViewNumberOfRowsInSection(TableView&, int section)
{
    switch (section) {
    case 0:
    // Sections 0 and 1 have four rows and section 2 has two; any other section is empty.
    case 1: return 4;
    case 2: return 2;
    default: return 0;
    }
}

// The bounds are applied on every change rather than once at load.
void SettingsTableViewController::valueChanged(Stepper& sender)
{
    context().log.line("Pressed Value Changed");
    // Passing true stores the text size at once, without waiting for a save.
    m_settings.textSizeChanged(sender, true);
}

// The prompter hears first; the flag is stored after.
void SettingsTableViewController::toggleMirrorHorizontal(Switch& sender)
{
    auto& log = context().log;
    log.line("Pressed Toggle Mirror");
    bool on = sender.is_on();
    context().notifications.post(on ? notifications::HMirrorTurnedOnNotification : notifications::HMirrorTurnedOffNotification);
    context().defaults.set_boolean(keys::hasHMirrorOn, on);
    log.line(on ? "Mirror is turned on" : "Mirror is turned off");
}

void SettingsTableViewController::openColorPicker(View& sender, bool background)
{
    // This must be set before the picker can report, because showChosenColour uses it to pick
    // which swatch and pending colour to update.
    m_settings.beginColourChoice(background);
    auto picker = std::make_unique<ColorPickerScreen>(context());
    // The picker starts from the tapped button's background when it has one, and otherwise from
    // its own default.
    if (sender.background)
        picker->selected_color = *sender.background;
    // ScriptSettings gets the result, shows it on the swatch and dismisses the picker.
    picker->delegate = &m_settings;
    picker->modal_presentation_style = ModalPresentationStyle::FullScreen;
    present(std::move(picker), true);
    context().log.line(background ? "Selecting BG color" : "Selecting Text color");
}

void SettingsTableViewController::btnClicked(View& sender)
{
    openColorPicker(sender, true);
}

void SettingsTableViewController::textColorbtnClicked(View& sender)
{
    openColorPicker(sender, false);
}

void SettingsTableViewController::saveCode()
{
    context().log.line("Modal Settings Dismissed");
    // No after_mirror step is passed here, so the per-script horizontal-mirror list is not written
    // on this path.
    m_settings.save();
}

void SettingsTableViewController::closeSettings()
{
    // The list is written inside the save, right after the vertical mirror and before voice
    // scrolling and recording. The dismiss follows the whole save.
    m_settings.save([this] { storeHorizontalMirror(); });
    dismiss(true);
}

// Nothing reads this list, and no operation gives it one element per
// script; a list that ends before the script is filled with "off" up to
// it, so the write lands at the script's own position.
void SettingsTableViewController::storeHorizontalMirror()
{
    auto& context = this->context();
    store_script_element(context.defaults, context.log, m_isHorizontalMirrorModeArray, keys::isHorizontalMirrorModeArray,
        m_settings.scriptIndex(), m_settings.scriptCount(), m_horimirrorSwitch->is_on(), false);
}

// Any pan that ends saves and closes, whatever its direction or length.
void SettingsTableViewController::handlePanGesture(GestureRecognizer& recognizer)
{
    // Began and Changed states are ignored, so each pan saves once.
    if (recognizer.state != GestureState::Ended)
        return;
    saveCode();
    dismiss(true);
}

void SettingsTableViewController::describe(Record& record) const
{
    m_settings.describe(record);
}

}
