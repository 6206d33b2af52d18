/*
 * Holds one script's settings row and the controls that edit it. load reads the row at
 * "currentlyEditingIndex" and shows it on the controls; after that, each switch or stepper change
 * can store its own element at once. save writes every value again and then posts
 * TestNotification. Chosen colours wait in m_colorToSave and m_textcolorToSave until a save, and
 * m_isSelectingBGColor decides which one a picker result updates. Turning voice scrolling or
 * recording on runs ask_permissions_in_turn. The add* methods must create the controls before load
 * or any handler runs, since each control pointer is dereferenced.
 */
#include "script_settings.h"

#include "library/notifications.h"
#include "library/store_keys.h"
#include "platform/foundation/format.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"
#include "platform/ui/color_archive.h"
#include "platform/ui/controls.h"
#include "platform/ui/image_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/stepper.h"
#include "platform/ui/switch.h"
#include "settings/color_math.h"
#include "settings/permission_chain.h"

namespace cw {

static constexpr char permission_alert_title[] = "Please Check Permissions";
static constexpr char recording_refused_message[] = "In order to enable screen recording, you will need to give permission to Cuewright to access your camera, microphone and photos. If you've already declined this, you can enable them in your device settings.";
static constexpr char magic_refused_message[] = "In order to enable magic scrolling, you will need to give permission to Cuewright to access your microphone. If you've already declined this, you can enable it in your device settings.";

ScriptSettings::ScriptSettings(Screen& screen, bool logs_changes)
    : m_screen(screen)
    , m_logs_changes(logs_changes)
{
}

// A colour that cannot be read back leaves the swatch as it was.
static void show_archive(ImageView& swatch, Bytes const& archive)
{
    // For example, a key that was never stored gives no colour.
    if (auto color = unarchive_color(archive))
        swatch.background = *color;
}

void ScriptSettings::load()
{
    auto& context = m_screen.context();
    // The notice is hidden on every load; only the video switch handler touches it afterwards.
    m_videoMessageView->corner_radius = 8;
    m_videoMessageView->clips_to_bounds = true;
    m_videoMessageView->hidden = true;

    // The row is chosen once here; later writes go through this working copy to the same script
    // index.
    m_row = ScriptSettingsRow::load(context.defaults, context.defaults.integer(keys::currentlyEditingIndex));

    for (auto* swatch : { m_bgColorImg, m_textbgColorImg }) {
        swatch->border_color = Color::black();
        swatch->border_width = 3;
    }
    m_textStepper->set_value(m_row.number(keys::textSizeArray));
    // "%.0f" shows no decimals: 24.0 shows as "24", and 23.6 rounds to "24".
    m_label->text = format_double("%.0f", m_textStepper->value());
    // Segment 0 is "Normal", stored as true, and segment 1 is "Reversed", stored as false.
    m_scrollDirection->set_selected_segment(m_row.flag(keys::isScrollNormalArray) ? 0 : 1);

    show_archive(*m_bgColorImg, m_row.colour(keys::colorDataArray));
    show_archive(*m_textbgColorImg, m_row.colour(keys::textColorDataArray));

    auto& log = context.log;
    bool mirror = m_row.flag(keys::isMirrorModeArray);
    m_mirrorSwitch->set_on(mirror);
    log.line(mirror ? "Is in Mirror Mode - button should be ON" : "Is not in Mirror Mode - button should be OFF");
    m_magicSwitch->set_on(m_row.flag(keys::isMagicScrollingArray));
    bool recording = m_row.flag(keys::isRecordingVideoArray);
    m_videoSwitch->set_on(recording);
    log.line(recording ? "IS RECORDING" : "ISN'T RECORDING");
}

bool ScriptSettings::store(char const* key, Value value)
{
    auto& context = m_screen.context();
    // The row's result is returned, though the callers in this file ignore it.
    return m_row.store(context.defaults, context.log, key, std::move(value));
}

void ScriptSettings::textSizeChanged(Stepper& sender, bool store_it)
{
    // These are the same 10 to 100 bounds that addTextSize sets.
    sender.set_maximum_value(100);
    sender.set_minimum_value(10);
    m_label->text = format_double("%.0f", sender.value());
    // With false, only the label changes.
    if (store_it)
        store(keys::textSizeArray, sender.value());
}

void ScriptSettings::save(std::function<void()> const& after_mirror)
{
    // Every value is stored even if unchanged. A switch a refusal already turned off therefore
    // stores false again.
    store(keys::textSizeArray, m_textStepper->value());
    store(keys::isScrollNormalArray, m_scrollDirection->selected_segment() == 0);
    // A colour is written only if one was chosen this visit, so an untouched colour keeps its
    // stored archive.
    if (m_colorToSave)
        store(keys::colorDataArray, archive_color(*m_colorToSave));
    if (m_textcolorToSave)
        store(keys::textColorDataArray, archive_color(*m_textcolorToSave));
    store(keys::isMirrorModeArray, m_mirrorSwitch->is_on());
    // after_mirror runs between the vertical mirror and voice scrolling, so its write lands at
    // that point in the order.
    if (after_mirror)
        after_mirror();
    store(keys::isMagicScrollingArray, m_magicSwitch->is_on());
    store(keys::isRecordingVideoArray, m_videoSwitch->is_on());
    // The screen is passed with the notification.
    m_screen.context().notifications.post(notifications::TestNotification, &m_screen);
}

void ScriptSettings::toggleMirror(Switch& sender)
{
    auto& log = m_screen.context().log;
    // The older screen passes false and logs nothing here.
    if (m_logs_changes)
        log.line("Pressed Toggle Mirror");
    store(keys::isMirrorModeArray, sender.is_on());
    if (m_logs_changes)
        log.line(sender.is_on() ? "Mirror is turned on" : "Mirror is turned off");
}

// Turning voice scrolling on asks for the microphone, recording for the
// camera, the photo library and the microphone. The stored value becomes
// true only when the last one is granted, and false at the first refusal,
// which also turns the switch off and explains why.
void ScriptSettings::toggleMagic(Switch&)
{
    // Turning the switch off stores false immediately and asks nothing.
    if (!m_magicSwitch->is_on()) {
        store(keys::isMagicScrollingArray, false);
        return;
    }
    // The element keeps its earlier value until the microphone answer arrives; only a grant stores
    // true.
    ask_permissions_in_turn(m_screen, { Permission::Microphone }, [this](bool granted) {
        if (granted)
            store(keys::isMagicScrollingArray, true);
        else
            micAccessNotGranted();
    });
}

void ScriptSettings::toggleVideo(Switch&)
{
    if (!m_videoSwitch->is_on()) {
        m_screen.context().log.line("Called code because video switch was off");
        store(keys::isRecordingVideoArray, false);
        m_videoMessageView->hidden = true;
        return;
    }
    // The camera is asked first, then the photo library, then the microphone, stopping at the
    // first refusal.
    ask_permissions_in_turn(m_screen, { Permission::Camera, Permission::PhotoLibrary, Permission::Microphone }, [this](bool granted) {
        if (!granted) {
            videoAccessNotGranted();
            return;
        }
        store(keys::isRecordingVideoArray, true);
        m_screen.context().log.line("All permissions granted so saved state of recording video");
    });
    // The notice is hidden at once, before any answer arrives.
    m_videoMessageView->hidden = true;
}

void ScriptSettings::videoAccessNotGranted()
{
    // Storing false, turning the switch off and alerting together keep the stored value, the
    // switch and the user in agreement after a refusal.
    store(keys::isRecordingVideoArray, false);
    m_videoSwitch->set_on(false);
    presentPermissionAlert(recording_refused_message);
}

void ScriptSettings::micAccessNotGranted()
{
    store(keys::isMagicScrollingArray, false);
    m_magicSwitch->set_on(false);
    presentPermissionAlert(magic_refused_message);
}

void ScriptSettings::presentPermissionAlert(char const* message)
{
    auto alert = std::make_unique<AlertController>(m_screen.context(), permission_alert_title, message, AlertStyle::Alert);
    // Choosing an action dismisses the alert; "Ok" has nothing more to do.
    alert->add_action("Ok", AlertActionStyle::Default);
    // The alert is presented from the settings screen itself.
    m_screen.present(std::move(alert), true);
}

void ScriptSettings::hideVideoMessage()
{
    m_videoMessageView->hidden = true;
}

void ScriptSettings::showChosenColour(Color color)
{
    auto& log = m_screen.context().log;
    // The flag was set by beginColourChoice before the picker opened.
    if (m_isSelectingBGColor) {
        m_bgColorImg->background = color;
        m_colorToSave = color;
        if (m_logs_changes)
            log.line("Selected BG color " + describe_color(color));
    } else {
        m_textbgColorImg->background = color;
        m_textcolorToSave = color;
        if (m_logs_changes)
            log.line("Selected Text color " + describe_color(color));
    }
}

void ScriptSettings::colorPickerControllerDidPickColor(ColorPickerController& picker, Color color)
{
    showChosenColour(color);
    picker.dismiss(true);
}

void ScriptSettings::colorPickerControllerDidCancel(ColorPickerController& picker)
{
    // Cancelling leaves the swatches and the pending colours unchanged.
    picker.dismiss(true);
}

void ScriptSettings::colorPickerViewControllerDidFinish(ColorPickerScreen& picker)
{
    // The picker was seeded from the tapped button's background, so closing it without a change
    // still records that colour.
    showChosenColour(picker.selected_color);
    picker.dismiss(true);
}

void ScriptSettings::describe(Record& record) const
{
    record["scriptIndex"] = scriptIndex();
    record["isSelectingBGColor"] = m_isSelectingBGColor;
    // The pending colours appear in the record only once they are chosen.
    if (m_colorToSave)
        record["colorToSave"] = to_value(*m_colorToSave);
    if (m_textcolorToSave)
        record["textcolorToSave"] = to_value(*m_textcolorToSave);
}

}
