/*
 * Builds the sender screen's view tree from the top down and records each control in
 * SenderOutlets. The root owns every control, and the outlets are raw pointers into it.
 */
#include "sender_layout.h"

#include "remote/run_controls.h"

namespace cw {

namespace {

constexpr double margin = 24;
constexpr double button_height = 56;
constexpr double gap = 16;

// Every button gets the same white title and rounded corners. add_subview hands ownership to the
// parent and returns the added button, whose address becomes the outlet.
Button& add_button(View& parent, char const* name, char const* title, Color background, Rect frame)
{
    auto button = std::make_unique<Button>(frame);
    button->name = name;
    button->title = title;
    button->title_color = Color::white();
    button->background = background;
    button->corner_radius = 8;
    return parent.add_subview(std::move(button));
}

}

std::unique_ptr<View> build_sender_view(Size size, SenderOutlets& out)
{
    auto root = std::make_unique<View>(Rect { {}, size });
    root->background = Color::black();

    double width = size.width - 2 * margin;
    // The column starts a quarter of the way down. Each row() call returns the next frame and
    // moves y by a button height plus the gap. On a screen 800 high, the rows start at 200, 272
    // and 344, the slider at 416, and y is left at 488.
    double y = size.height / 4;
    auto row = [&] {
        Rect frame { { margin, y }, { width, button_height } };
        y += button_height + gap;
        return frame;
    };
    // The back button has a fixed frame outside the column, so it does not advance y.
    out.backButton = &add_button(*root, "backButton", "Back", Color::dark_gray(), { { margin, 48 }, { 80, 36 } });
    out.startButton = &add_button(*root, "startButton", "Start", Color { 0.1, 0.6, 0.2, 1 }, row());
    out.stopButton = &add_button(*root, "stopButton", "Stop", Color { 0.8, 0.1, 0.1, 1 }, row());
    out.backToStartButton = &add_button(*root, "backToStartButton", "Back to Start", Color::dark_gray(), row());

    auto slider = std::make_unique<Slider>(row());
    slider->name = "slider";
    // The slider takes the prompter slider's range and start value from speed_range.
    slider->minimum_value = speed_range::minimum;
    slider->maximum_value = speed_range::maximum;
    slider->set_value(speed_range::initial);
    out.slider = &root->add_subview(std::move(slider));

    // The spinner is centred: its x is half the width less half its 40-point size, and it sits
    // just under the slider.
    auto spinner = std::make_unique<ActivityIndicator>(Rect { { size.width / 2 - 20, y }, { 40, 40 } });
    spinner->name = "activityIndicator";
    spinner->color = Color::white();
    spinner->hidden = true;
    out.activityIndicator = &root->add_subview(std::move(spinner));

    // The status line sits 48 points below the spinner's top and spans the rows' width.
    auto status = std::make_unique<Label>(Rect { { margin, y + 48 }, { width, 64 } });
    status->name = "statusLabel";
    status->text_color = Color::white();
    status->alignment = TextAlignment::Center;
    status->number_of_lines = 0;
    out.statusLabel = &root->add_subview(std::move(status));
    return root;
}

}
