#pragma once

// Where a Word 97-2003 document's text boxes are anchored. The body holds
// an anchor character for each drawn object; the shape table (PlcSpaMom)
// gives each anchor's position and shape id, and the text-box table
// (PlcftxbxTxt) gives, for each shape id, its part of the text-box story.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/linux/documents/doc_pieces.h"

namespace cw::documents {

struct AnchoredTextBox {
    std::uint64_t anchor = 0;  // position of the anchor in the body
    CpRange story;             // the box's characters, absolute positions
};

// The text boxes whose shape is anchored in the body, in anchor order.
// shapes and boxes are the two tables' bytes; story_start is where the
// text-box story begins. Entries that do not match up are left out.
std::vector<AnchoredTextBox> anchored_text_boxes(std::string_view shapes, std::string_view boxes,
                                                 CpRange story);

}  // namespace cw::documents
