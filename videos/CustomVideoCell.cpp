/*
 * A grid cell that shows a video's preview, aspect-fitted inside a content view and turned a
 * quarter turn when shown. The constructor sizes both views from the screen width. layoutContent
 * later stretches them to the cell's own frame.
 */
#include "CustomVideoCell.h"

#include <numbers>

namespace cw {

CustomVideoCell::CustomVideoCell(Rect frame, double screen_width)
    : CollectionViewCell(frame)
{
    auto width = screen_width / 5;
    // The content view is a fifth of the screen wide at a 16:9 ratio: for a 390-point screen, 78
    // by 43.875.
    contentView = &add_subview(std::make_unique<View>(Rect { { 0, 0 }, { width, width * 0.5625 } }));
    contentView->name = "contentView";
    previewImageView = &contentView->add_subview(std::make_unique<ImageView>(Rect { { 0, 0 }, contentView->frame.size }));
    previewImageView->name = "previewImageView";
    previewImageView->content_mode = ImageView::ContentMode::AspectFit;
}

void CustomVideoCell::showPreview(std::optional<Image> image)
{
    previewImageView->image = std::move(image);
    previewImageView->transform = AffineTransform::rotation(std::numbers::pi / 2);
}

void CustomVideoCell::layoutContent()
{
    contentView->frame = Rect { { 0, 0 }, frame.size };
    previewImageView->frame = Rect { { 0, 0 }, frame.size };
}

}
