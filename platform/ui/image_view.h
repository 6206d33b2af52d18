#pragma once

// A view that shows an image over its frame, as its content mode says. Without an image it
// shows only its background, which is how colour swatches use it.

#include "platform/ui/image.h"
#include "platform/ui/view.h"

#include <optional>

namespace cw {

class ImageView : public View {
public:
    using View::View;

    // How the picture fills the view: stretched to the view's bounds, or
    // scaled whole keeping its aspect ratio (fit) or covering the view
    // keeping it (fill).
    enum class ContentMode { ScaleToFill, AspectFit, AspectFill };

    std::optional<Image> image;
    ContentMode content_mode { ContentMode::ScaleToFill };

    char const* type_name() const override { return "ImageView"; }
    void describe(Record&) const override;
};

}
