// The settings screen's layout: three sections of static rows.
//
//   Text       size (value and stepper) | scroll direction | background
//              colour | text colour
//   Prompting  mirror (upside down) | mirror (left to right) | magic
//              scrolling | record video, with its notice
//   About      the links, in a scrolling box | close and "more settings"
//
// The colour rows' buttons open the colour picker; the picker starts from
// the colour the row's swatch shows.

#include "SettingsTableViewController.h"

#include "platform/ui/app_context.h"
#include "platform/ui/image_view.h"
#include "platform/ui/stepper.h"
#include "platform/ui/switch.h"
#include "settings/settings_layout_helpers.h"

namespace cw {

using namespace settings_layout;

static TableViewCell& add_row(TableView& table, int section, double height = row_height)
{
    return table.add_static_cell(section, std::make_unique<TableViewCell>(Rect { {}, { table.frame.size.width, height } }));
}

void SettingsTableViewController::loadView()
{
    TableViewController::loadView();
    auto& table = table_view();
    double width = table.frame.size.width;
    table.set_section_header(0, "Text");
    table.set_section_header(1, "Prompting");
    table.set_section_header(2, "About");

    m_settings.addTextSize(add_row(table, 0), [this](Stepper& sender) { valueChanged(sender); });
    m_settings.addScrollDirection(add_row(table, 0));
    for (bool background : { true, false }) {
        auto [button, swatch] = m_settings.addColourRow(add_row(table, 0), background);
        button->on_tap = [this, swatch, background] {
            if (background)
                btnClicked(*swatch);
            else
                textColorbtnClicked(*swatch);
        };
    }

    m_settings.addSwitch(add_row(table, 1), ScriptSettings::Toggle::Mirror);
    auto& horizontal_row = add_row(table, 1);
    add_title(horizontal_row, "Mirror (left to right)");
    m_horimirrorSwitch = &add_trailing(horizontal_row, std::make_unique<Switch>(), { 51, 31 }, "horimirrorSwitch");
    m_horimirrorSwitch->on_value_changed = [this](Switch& sender) { toggleMirrorHorizontal(sender); };
    m_settings.addSwitch(add_row(table, 1), ScriptSettings::Toggle::Magic);
    m_settings.addSwitch(add_row(table, 1), ScriptSettings::Toggle::Video);

    m_settings.addVideoNotice(table, Rect { { margin, 120 }, { width - 2 * margin, 120 } });

    auto& links_row = add_row(table, 2, 132);
    m_links.add(links_row, Rect { {}, { width, 132 } }, false);

    auto& close_row = add_row(table, 2);
    add_link(close_row, "closeButton", "Done", { { margin, 0 }, { width / 2 - margin, row_height } }).on_tap = [this] { closeSettings(); };
    add_link(close_row, "newSettingsButton", "More Settings", { { width / 2, 0 }, { width / 2 - margin, row_height } }).on_tap = [this] { m_links.SHOWNEWSETTINGS(); };
}

}
