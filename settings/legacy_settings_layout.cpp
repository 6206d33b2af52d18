// The older settings screen's layout: one column of rows, from the text
// size down to the links, with the close control at the top. A hue slider
// sits beside the `btn` button, whose background follows it.

#include "settingsViewController.h"

#include "platform/ui/app_context.h"
#include "platform/ui/stepper.h"
#include "settings/color_sliders.h"
#include "settings/settings_layout_helpers.h"

namespace cw {

using namespace settings_layout;

void settingsViewController::loadView()
{
    auto bounds = context().window.bounds();
    double width = bounds.size.width;
    auto root = std::make_unique<View>(bounds);
    root->background = Color::white();
    View& page = *root;
    // Rows start 20 down, and each next_row call adds a full-width row at y and moves y down by
    // its height. The call order below is therefore the top-to-bottom order.
    double y = 20;
    auto next_row = [&](double height = row_height) -> View& {
        auto& row = page.add_subview(std::make_unique<View>(Rect { { 0, y }, { width, height } }));
        y += height;
        return row;
    };

    // The close control is right-aligned: 80 wide, with its x at width - margin - 80.
    add_link(next_row(), "closeButton", "Done", { { width - margin - 80, 0 }, { 80, row_height } }).on_tap = [this] { closeSettings(); };

    m_settings.addTextSize(next_row(), [this](Stepper& sender) { valueChanged(sender); });
    m_settings.addScrollDirection(next_row());
    // The background row comes first, then the text row. Each button's tap opens the picker for
    // its own colour.
    for (bool background : { true, false }) {
        auto* button = m_settings.addColourRow(next_row(), background).first;
        button->on_tap = [this, button, background] {
            if (background)
                btnClicked(*button);
            else
                textColorbtnClicked(*button);
        };
    }

    auto& hue_row = next_row();
    // The slider's width leaves room for the 44-wide btn and the margins, and it is then moved to
    // the left margin.
    auto& hue = add_trailing(hue_row, std::make_unique<ColorSlider>(), { width - 3 * margin - 44, 32 }, "hueSlider");
    hue.frame.origin.x = margin;
    // The cast holds because this control was created as a ColorSlider.
    hue.on_value_changed = [this](Slider& sender) { colorSliderColorChanged(static_cast<ColorSlider&>(sender)); };
    hue.set_needs_display();
    m_btn = &add_trailing(hue_row, std::make_unique<Button>(), { 44, 32 }, "btn");

    for (auto toggle : { ScriptSettings::Toggle::Mirror, ScriptSettings::Toggle::Magic, ScriptSettings::Toggle::Video })
        m_settings.addSwitch(next_row(), toggle);

    // The links fill everything from the last row down to the bottom of the window.
    m_links.add(page, Rect { { 0, y }, { width, bounds.size.height - y } }, true);

    // The notice sits at a fixed position over the rows; ScriptSettings::load hides it.
    m_settings.addVideoNotice(page, Rect { { margin, 200 }, { width - 2 * margin, 120 } });

    set_view(std::move(root));
}

}
