#include "rearrange.h"

#include "home/CustomCollectionViewCell.h"
#include "home/fixed_controls.h"
#include "home/home_constants.h"
#include "home/home_grid.h"
#include "platform/ui/gesture_recognizer.h"

namespace cw {

RearrangeMode::RearrangeMode(HomeGrid& grid, FixedControls& controls)
    : m_grid(grid)
    , m_controls(controls)
{
}

void RearrangeMode::put_in_rearrange_mode(CustomCollectionViewCell& tile)
{
    tile.setIsInRearrangeMode(true);
    tile.applyWobbleAnimationToBorder();
    if (tile.cellLongPressGestureRecognizer)
        tile.cellLongPressGestureRecognizer->enabled = false;
}

void RearrangeMode::enterRearrangeMode()
{
    m_grid.configureCollectionView();
    m_on = true;
    m_controls.show_rearranging(true);
    auto& grid = *m_grid.collectionView();
    grid.background = colorFromHexString(home::rearrange_background);
    for (auto* cell : grid.visible_cells())
        put_in_rearrange_mode(static_cast<CustomCollectionViewCell&>(*cell));
}

void RearrangeMode::exitRearrangeMode()
{
    m_on = false;
    m_controls.show_rearranging(false);
    for (auto* cell : m_grid.collectionView()->visible_cells()) {
        auto& tile = static_cast<CustomCollectionViewCell&>(*cell);
        if (tile.cellLongPressGestureRecognizer)
            tile.cellLongPressGestureRecognizer->enabled = true;
        tile.setIsInRearrangeMode(false);
        tile.resetWobbleAnimation();
    }
    m_grid.configureCollectionView();
    m_grid.collectionView()->background = home::grid_background;
}

void RearrangeMode::reapplyAnimationsToVisibleCells()
{
    auto* grid = m_grid.collectionView();
    if (!m_on || !grid)
        return;
    for (auto* cell : grid->visible_cells())
        put_in_rearrange_mode(static_cast<CustomCollectionViewCell&>(*cell));
    // The last record of the library list, wherever the grid is.
    auto count = m_grid.library_count();
    if (count == 0)
        return;
    if (auto* tile = m_grid.tile_at({ 0, count - 1 }))
        put_in_rearrange_mode(*tile);
}

void RearrangeMode::tile_filled(CustomCollectionViewCell& tile)
{
    if (!m_on) {
        tile.cellLongPressGestureRecognizer->enabled = true;
        return;
    }
    tile.cellLongPressGestureRecognizer->enabled = false;
    // The tile being filled is not on screen yet, so the tiles on screen
    // are put into the mode and this one with them.
    reapplyAnimationsToVisibleCells();
    put_in_rearrange_mode(tile);
}

// "#" and six hexadecimal digits, two each for red, green and blue. Reading
// stops at the first character that is not a hexadecimal digit; no digits
// at all read as black.
Color RearrangeMode::colorFromHexString(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    std::uint32_t value = 0;
    for (size_t i = 0; i < text.size() && i < 8; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            break;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return { ((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0, 1 };
}

}
