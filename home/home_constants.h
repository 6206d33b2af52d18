#pragma once

// The home screen's fixed measures, colours and identifiers.

#include "platform/ui/geometry.h"
#include "platform/ui/navigation_controller.h"

namespace cw::home {

inline constexpr char cell_identifier[] = "CustomCellIdentifier";
inline constexpr Color grid_background { 0.22, 0.22, 0.22, 1 };
inline constexpr char rearrange_background[] = "#2b4254";
inline constexpr Size item_size { 100, 150 };
inline constexpr EdgeInsets content_inset { 30, 30, 30, 30 };
inline constexpr EdgeInsets scroll_indicator_insets { 30, 0, 30, 0 };
inline constexpr double toolbar_height = 44;
// The toolbar's top edge is this far above the bottom of the screen's view.
inline constexpr double toolbar_rise = 80;
// The navigation bar the front ends draw over the top of the screen, and the
// strip of fixed controls below it. The grid reaches under both, and its
// items start below them.
inline constexpr double navigation_bar_height = NavigationController::bar_height;
inline constexpr double controls_height = 44;
// The video gallery is made in code, not from the layout resources. Its
// factory joins the storyboard registry under this identifier, which no
// layout uses, so that the home screen can open it before it exists:
//     storyboard.add(home::video_gallery_identifier, [](AppContext& c) { ... });
inline constexpr char video_gallery_identifier[] = "VideoViewController";

}
