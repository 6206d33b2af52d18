/*
 * Runs the older settings screen by passing its events to `m_settings` and `m_links`. The
 * per-script values are loaded into `m_settings` when the view loads. Stepper changes and colour
 * choices are forwarded to `m_settings`, and the links box is resized as the screen lays out.
 * Closing saves and then dismisses.
 */
#include "settingsViewController.h"

#include "platform/ui/app_context.h"
#include "platform/ui/controls.h"
#include "settings/ColorPickerController.h"
#include "settings/color_sliders.h"

namespace cw {

settingsViewController::settingsViewController(AppContext& context)
    : Screen(context)
{
}

void settingsViewController::viewDidLoad()
{
    m_settings.load();
}

void settingsViewController::viewWillAppear(bool)
{
    // The links box's scrollable size is reset each time the screen appears, as well as on every
    // layout pass.
    m_links.viewDidLayoutSubviews();
}

void settingsViewController::viewWillLayoutSubviews()
{
    // The view is sized to the window before the links box's content size is worked out from the
    // box's own frame.
    view().frame = context().window.bounds();
    m_links.viewDidLayoutSubviews();
}

// Shown only; the size is stored when the screen is closed.
void settingsViewController::valueChanged(Stepper& sender)
{
    m_settings.textSizeChanged(sender, false);
}

void settingsViewController::openColorPicker(bool background)
{
    auto picker = std::make_unique<ColorPickerController>(context());
    // The picker reports the chosen colour to `m_settings`, not to this screen.
    picker->delegate = &m_settings;
    picker->modal_presentation_style = ModalPresentationStyle::OverCurrentContext;
    // The target is recorded before the picker is shown: true for the background colour, false for
    // the text colour.
    m_settings.beginColourChoice(background);
    present(std::move(picker), true);
}

void settingsViewController::btnClicked(View&)
{
    openColorPicker(true);
}

void settingsViewController::textColorbtnClicked(View&)
{
    openColorPicker(false);
}

void settingsViewController::colorSliderColorChanged(ColorSlider& sender)
{
    // `m_btn` starts null, so slider moves made while no button is set change nothing.
    if (m_btn)
        m_btn->background = sender.color();
}

void settingsViewController::closeSettings()
{
    // The store is written before the dismissal starts.
    m_settings.save();
    dismiss(true);
}

void settingsViewController::describe(Record& record) const
{
    m_settings.describe(record);
}

}
