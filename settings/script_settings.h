#pragma once

// What the two settings screens share: one script's settings row (see
// library/script_settings_schema.h), the controls that edit it, the colours
// chosen in this visit, and the operations both screens run the same way
// (the switches and the permissions they ask for, the colour pickers'
// outcomes, the save).
//
// A settings screen owns one ScriptSettings for the script at
// "currentlyEditingIndex", read once when the screen loads. Every write
// replaces the script's element in the row's working copy and stores the
// whole list back under its key.
//
// The class is split in two files on purpose: script_settings.cpp holds
// the behaviour, script_settings_controls.cpp builds the controls both
// screens' layouts place.

#include "library/script_settings_schema.h"
#include "platform/ui/color_picker_screen.h"
#include "platform/ui/geometry.h"
#include "settings/ColorPickerController.h"

#include <functional>
#include <optional>
#include <utility>

namespace cw {

class Button;
class ImageView;
class Label;
class SegmentedControl;
class Stepper;
class Switch;
class View;

class ScriptSettings final : public ColorPickerDelegate
    , public ColorPickerScreenDelegate {
public:
    // `logs_changes`: whether switch changes and chosen colours are written
    // to the log (the older screen is silent about them).
    ScriptSettings(Screen& screen, bool logs_changes);

    struct TestApi;
    friend struct TestApi;

    // The controls, each added to the row it belongs in. The stepper's
    // changes go to `on_change`; a colour row's button and swatch are
    // handed back for the screen to give the button its tap.
    void addTextSize(View& row, std::function<void(Stepper&)> on_change);
    void addScrollDirection(View& row);
    std::pair<Button*, ImageView*> addColourRow(View& row, bool background);
    enum class Toggle {
        Mirror,
        Magic,
        Video,
    };
    void addSwitch(View& row, Toggle);
    void addVideoNotice(View& parent, Rect frame);

    // Reads the script's row and shows it on the controls.
    void load();
    std::int64_t scriptIndex() const { return m_row.index(); }
    std::size_t scriptCount() const { return m_row.script_count(); }

    // The stepper's bounds are applied on every change rather than once at
    // load; the value is shown, and stored only when `store` is set.
    void textSizeChanged(Stepper&, bool store);

    // Stores every control's value again, so the controls win over any
    // earlier write, then tells an open prompter with "TestNotification".
    // `after_mirror` stores what a screen keeps besides the script's row,
    // in its place in the sequence.
    void save(std::function<void()> const& after_mirror = {});

    // The colour picker about to open chooses the background (or the text).
    void beginColourChoice(bool background) { m_isSelectingBGColor = background; }
    // The colour shows at once on its swatch and waits, as the pending
    // colour, for the next save.
    void showChosenColour(Color);

    void colorPickerControllerDidPickColor(ColorPickerController&, Color) override;
    void colorPickerControllerDidCancel(ColorPickerController&) override;
    // Only the colour at closing counts, even when the picker was not moved.
    void colorPickerViewControllerDidFinish(ColorPickerScreen&) override;

    // What both screens show of their state in snapshots.
    void describe(Record&) const;

private:
    void toggleMirror(Switch&);
    void toggleMagic(Switch&);
    void toggleVideo(Switch&);
    void videoAccessNotGranted();
    void micAccessNotGranted();
    void presentPermissionAlert(char const* message);
    void hideVideoMessage();
    bool store(char const* key, Value);

    Screen& m_screen;
    bool m_logs_changes;
    ScriptSettingsRow m_row;

    Stepper* m_textStepper { nullptr };
    Label* m_label { nullptr };
    SegmentedControl* m_scrollDirection { nullptr };
    Switch* m_mirrorSwitch { nullptr };
    Switch* m_magicSwitch { nullptr };
    Switch* m_videoSwitch { nullptr };
    ImageView* m_bgColorImg { nullptr };
    ImageView* m_textbgColorImg { nullptr };
    View* m_videoMessageView { nullptr };

    // Colours chosen in this visit; none until one is chosen.
    std::optional<Color> m_colorToSave;
    std::optional<Color> m_textcolorToSave;
    bool m_isSelectingBGColor { false };
};

}
