/*
 * Builds the prompter's view tree and places its controls. build_prompter_view creates each view,
 * names it, hands it to its parent, and stores a typed pointer to it in the outlets. It then calls
 * lay_out_prompter_view, which sets every frame from the window size and is called again whenever
 * the window changes size. The layout reaches every control through the outlets, so
 * build_prompter_view must fill each outlet it uses before that first layout call.
 */
#include "prompter_layout.h"

#include "platform/ui/navigation_controller.h"

#include <algorithm>

namespace cw {

namespace {

// All sizes are in points; margin insets the controls from the window's sides and bottom.
constexpr double margin = 16;
// Separates the bottom-row buttons from each other, and the slider box from that row.
constexpr double gap = 8;
constexpr double button_height = 52;
constexpr double slider_box_height = 56;
constexpr double toggle_size = 44;
// Distance from the window's top to the camera toggle's top edge.
constexpr double toggle_top = 48;

// Names the child and moves its ownership into the parent; the returned reference points at the
// child the parent now holds, typed as T so callers can set its fields without a cast.
template<typename T>
T& add(View& parent, std::unique_ptr<T> child, char const* name)
{
    child->name = name;
    return parent.add_subview(std::move(child));
}

// Every button gets a white title; only the background colour differs.
Button& add_button(View& parent, char const* name, char const* title, Color background)
{
    auto& button = add(parent, std::make_unique<Button>(), name);
    button.title = title;
    button.title_color = Color::white();
    button.background = background;
    return button;
}

}

std::unique_ptr<View> build_prompter_view(Size size, std::shared_ptr<TextLayout const> layout, PrompterOutlets& out)
{
    auto root = std::make_unique<View>(Rect { {}, size });
    root->background = Color::black();

    auto& text = add(*root, std::make_unique<TextView>(std::move(layout)), "ScriptTextView");
    text.editable = false;
    out.ScriptTextView = &text;

    // Starts hidden; its label is its only subview, which is why the layout reaches the label
    // through subviews().front().
    auto& notice = add(*root, std::make_unique<View>(), "videoMessageView");
    notice.background = Color { 0.8, 0, 0, 0.85 };
    notice.corner_radius = 8;
    notice.hidden = true;
    auto& notice_text = add(notice, std::make_unique<Label>(), "videoMessageLabel");
    notice_text.text = "Camera recording is on: each run records a take.";
    notice_text.text_color = Color::white();
    notice_text.alignment = TextAlignment::Center;
    notice_text.number_of_lines = 0;
    out.videoMessageView = &notice;

    auto& spinner = add(*root, std::make_unique<ActivityIndicator>(), "activityIndicator");
    spinner.hidden = true;
    out.activityIndicator = &spinner;

    auto& box = add(*root, std::make_unique<View>(), "sliderControlView");
    box.background = Color::white_gray(0.2, 0.9);
    out.sliderControlView = &box;
    auto& slider = add(box, std::make_unique<Slider>(), "SpeedSlider");
    slider.minimum_value = prompter_layout::speed_minimum;
    slider.maximum_value = prompter_layout::speed_maximum;
    // The slider and the hidden field start from the same prompter_layout values, so the first
    // run's speed matches what the slider shows.
    slider.set_value(prompter_layout::speed_initial);
    out.SpeedSlider = &slider;
    auto& field = add(box, std::make_unique<TextField>(), "SpeedField");
    field.text = prompter_layout::speed_initial_text;
    out.SpeedField = &field;

    out.startButton = &add_button(*root, "startButton", "Start", Color { 0.1, 0.6, 0.2, 1 });
    out.stopButton = &add_button(*root, "stopButton", "Stop", Color { 0.8, 0.1, 0.1, 1 });
    // Start and stop get the same frame, so only one may be visible at a time; showRunButtons
    // swaps which one is hidden.
    out.stopButton->hidden = true;
    out.editButton = &add_button(*root, "editButton", "Edit", Color::dark_gray());
    out.settingsButton = &add_button(*root, "settingsButton", "Settings", Color::dark_gray());
    out.videoSettingsButton = &add_button(*root, "videoSettingsButton", "Video", Color::dark_gray());
    out.cameraToggleButton = &add_button(*root, "cameraToggleButton", "Flip", Color::white_gray(0.2, 0.9));
    // A radius of half the 44-point side makes the toggle round.
    out.cameraToggleButton->corner_radius = toggle_size / 2;

    lay_out_prompter_view(*root, out, size);
    return root;
}

void lay_out_prompter_view(View& root, PrompterOutlets const& out, Size size)
{
    double width = size.width;
    double height = size.height;
    root.frame = { {}, size };
    // The first line starts below the navigation bar, which the prompter
    // keeps shown; the text keeps clear of the window's edges, where a
    // hand holding a tablet or a bezel would cover it.
    double top = NavigationController::bar_height;
    // The height is clamped at zero for a window shorter than the navigation bar.
    out.ScriptTextView->frame = { { 0, top }, { width, std::max(0.0, height - top) } };
    // A 400-point width gives 20-point side insets; at 300 points, 5% is 15, so the 16-point
    // minimum applies.
    double side = prompter_layout::text_side_margin(width);
    out.ScriptTextView->content_inset = { 0, side, 0, side };

    // The label is inset 8 at each side and 4 at the top, so it is 48 high inside the 56-point
    // notice.
    out.videoMessageView->frame = { { margin, 100 }, { width - 2 * margin, 56 } };
    out.videoMessageView->subviews().front()->frame = { { 8, 4 }, { width - 2 * margin - 16, 48 } };
    // A 37-point square whose origin is 18 left of and 18 above the window's centre, so it sits
    // centred to within half a point.
    out.activityIndicator->frame = { { width / 2 - 18, height / 2 - 18 }, { 37, 37 } };

    // Bottom row: the run button takes two fifths, the three small buttons
    // share the rest. Start and stop share one place: one shows at a time.
    double row_y = height - margin - button_height;
    // Width 375: row_width = 375 - 32 - 24 = 319, run_width = 127.6, and each small button is
    // 63.8.
    double row_width = width - 2 * margin - 3 * gap;
    double run_width = row_width * 0.4;
    double small_width = (row_width - run_width) / 3;
    Rect run { { margin, row_y }, { run_width, button_height } };
    out.startButton->frame = run;
    out.stopButton->frame = run;
    double x = margin + run_width + gap;
    for (Button* button : { out.editButton, out.settingsButton, out.videoSettingsButton }) {
        button->frame = { { x, row_y }, { small_width, button_height } };
        x += small_width + gap;
    }

    // The camera toggle sits in the top right corner, clear of the notice.
    out.cameraToggleButton->frame = { { width - margin - toggle_size, toggle_top }, { toggle_size, toggle_size } };

    // The slider box sits one gap above the button row.
    double box_y = row_y - gap - slider_box_height;
    out.sliderControlView->frame = { { margin, box_y }, { width - 2 * margin, slider_box_height } };
    // The slider leaves 12 points on each side and 12 above and below inside the 56-point box.
    out.SpeedSlider->frame = { { 12, 12 }, { width - 2 * margin - 24, 32 } };
    out.SpeedField->frame = { { 0, 0 }, { 44, 32 } };
}

}
