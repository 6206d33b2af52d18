#pragma once

// The home screen's fixed controls: a strip below the navigation bar with
// the video gallery and remote buttons on the left, the done button of
// rearrange mode in the middle (shown only in that mode) and the add button
// on the right. The grid covers the whole screen and is rebuilt often, so
// the strip is brought back in front of it after every grid build.

#include "platform/ui/controls.h"

#include <functional>

namespace cw {

class FixedControls {
public:
    struct Actions {
        std::function<void()> video_gallery;
        std::function<void()> remote;
        std::function<void()> done_rearranging;
        std::function<void()> add;
    };

    // Makes the strip and adds it to `root`, at the screen's width.
    void build(View& root, double width, Actions);
    void layout(double width);
    void bring_to_front(View& root);
    // In rearrange mode "Done" shows and the other buttons take no taps.
    void show_rearranging(bool);

    Button const& addScriptButton() const { return *m_add; }
    Button const& cameraBtn() const { return *m_camera; }
    Button const& remoteBtn() const { return *m_remote; }
    Button const& stopRearrangingBtn() const { return *m_done; }

private:
    View* m_strip { nullptr };
    Button* m_camera { nullptr };
    Button* m_remote { nullptr };
    Button* m_done { nullptr };
    Button* m_add { nullptr };
};

}
