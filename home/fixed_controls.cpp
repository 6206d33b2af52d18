/*
 * Builds the strip of four buttons below the navigation bar, lays it out for a width, and moves it
 * above the grid on request. The class keeps raw pointers to the buttons, which the strip owns.
 * Those pointers stay valid when bring_to_front moves the strip, because only its owning pointer
 * moves.
 */
#include "fixed_controls.h"

#include "home/home_constants.h"

namespace cw {

static std::unique_ptr<Button> make_control(char const* name, std::string title, std::string image)
{
    auto button = std::make_unique<Button>();
    button->name = name;
    button->title = std::move(title);
    button->image = std::move(image);
    button->title_color = Color::white();
    return button;
}

void FixedControls::build(View& root, double width, Actions actions)
{
    auto strip = std::make_unique<View>();
    strip->name = "homeControls";
    strip->background = home::grid_background;

    // add_subview returns a reference to the added view, so the pointer refers to the button now
    // owned by the strip.
    m_camera = &strip->add_subview(make_control("cameraBtn", {}, "video"));
    m_camera->on_tap = std::move(actions.video_gallery);
    m_remote = &strip->add_subview(make_control("remoteBtn", {}, "remote"));
    m_remote->on_tap = std::move(actions.remote);
    m_done = &strip->add_subview(make_control("stopRearrangingBtn", "Done", {}));
    m_done->hidden = true;
    m_done->on_tap = std::move(actions.done_rearranging);
    m_add = &strip->add_subview(make_control("addScriptButton", {}, "plus"));
    m_add->on_tap = std::move(actions.add);

    // build must run before layout, show_rearranging or bring_to_front, which all use these
    // pointers.
    m_strip = &root.add_subview(std::move(strip));
    layout(width);
}

void FixedControls::layout(double width)
{
    double side = home::controls_height;
    m_strip->frame = { { 0, home::navigation_bar_height }, { width, side } };
    m_camera->frame = { { 8, 0 }, { side, side } };
    m_remote->frame = { { 8 + side + 8, 0 }, { side, side } };
    // "Done" is 80 wide and centred, so a width of 400 puts it at x 160.
    m_done->frame = { { width / 2 - 40, 0 }, { 80, side } };
    // The add button keeps an 8-point margin from the right edge, mirroring the camera button on
    // the left.
    m_add->frame = { { width - 8 - side, 0 }, { side, side } };
}

void FixedControls::bring_to_front(View& root)
{
    // Taking the strip out and adding it again makes it root's last subview, in front of a freshly
    // built grid.
    auto strip = m_strip->remove_from_superview();
    root.add_subview(std::move(strip));
}

void FixedControls::show_rearranging(bool on)
{
    m_done->hidden = !on;
    for (auto* button : { m_camera, m_remote, m_add })
        button->enabled = !on;
}

}
