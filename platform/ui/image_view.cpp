/*
 * Adds to the view's snapshot record the image, when one is set, and the content mode under its
 * camelCase name.
 */
#include "image_view.h"

namespace cw {

void ImageView::describe(Record& record) const
{
    View::describe(record);
    if (image)
        record["image"] = to_value(*image);
    switch (content_mode) {
    case ContentMode::ScaleToFill: record["contentMode"] = "scaleToFill"; break;
    case ContentMode::AspectFit: record["contentMode"] = "aspectFit"; break;
    case ContentMode::AspectFill: record["contentMode"] = "aspectFill"; break;
    }
}

}
