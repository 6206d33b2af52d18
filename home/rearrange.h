#pragma once

// Rearrange mode: the tiles wobble, take no touches and show no option
// sheets; a long press anywhere on the grid lifts the tile under the finger
// (CatCollectionViewReorder), and a drop stores the new order. The mode is
// the screen's alone: it is not stored, and every grid build puts the new
// tiles into it again while it is on.

#include "platform/ui/geometry.h"

#include <string_view>

namespace cw {

class CustomCollectionViewCell;
class FixedControls;
class HomeGrid;

class RearrangeMode {
public:
    RearrangeMode(HomeGrid&, FixedControls&);

    bool isInRearrangeMode() const { return m_on; }
    void enterRearrangeMode();
    void exitRearrangeMode();
    // Only while the mode is on: outside it there is nothing to put the
    // tiles back into (a reorder made without the mode, e.g. by automation,
    // leaves the tiles still).
    void reapplyAnimationsToVisibleCells();
    // A tile the grid has just filled for a position.
    void tile_filled(CustomCollectionViewCell&);
    // The screen loads out of the mode.
    void reset() { m_on = false; }

    // "#rrggbb" as a colour.
    static Color colorFromHexString(std::string_view);

private:
    static void put_in_rearrange_mode(CustomCollectionViewCell&);

    HomeGrid& m_grid;
    FixedControls& m_controls;
    bool m_on { false };
};

}
