/*
 * Pairs the text-box table with the shape table through shape ids, to find where the text of each
 * text box anchored in the body lies in the text-box story. Box ranges are first collected by
 * shape id. The shapes are then walked, and each matched id yields one entry. The result is sorted
 * by anchor position.
 */
#include "platform/linux/documents/doc_text_boxes.h"

#include <algorithm>
#include <unordered_map>

#include "platform/linux/documents/byte_reader.h"

namespace cw::documents {
namespace {

constexpr std::size_t kShapeEntrySize = 26;  // SPA: shape id first
constexpr std::size_t kBoxEntrySize = 22;    // FTXBXS: shape id at 14
constexpr std::size_t kBoxShapeId = 14;

// A PLC: count + 1 positions, then count entries of entry_size bytes.
std::size_t plc_count(std::string_view plc, std::size_t entry_size) {
    // A table with 3 entries of 22 bytes takes 4 + 3 × 26 = 82 bytes; any size that leaves a
    // remainder gives 0 entries.
    if (plc.size() < 4 || (plc.size() - 4) % (4 + entry_size) != 0) return 0;
    return (plc.size() - 4) / (4 + entry_size);
}

}  // namespace

std::vector<AnchoredTextBox> anchored_text_boxes(std::string_view shapes, std::string_view boxes, CpRange story) {
    std::vector<AnchoredTextBox> found;
    std::size_t const box_count = plc_count(boxes, kBoxEntrySize);
    std::unordered_map<std::uint32_t, CpRange> by_shape;
    for (std::size_t i = 0; i < box_count; ++i) {
        // Positions are relative to the story start, and the 64-bit sums keep a large offset from
        // wrapping.
        std::uint64_t const start = story.start + read_u32(boxes, i * 4);
        std::uint64_t const end = story.start + read_u32(boxes, (i + 1) * 4);
        if (end <= start || end > story.end) continue;  // reusable or empty entries, the closing one
        // Entry data follows the count + 1 positions.
        std::size_t const entry = (box_count + 1) * 4 + i * kBoxEntrySize;
        // When a shape id repeats, emplace keeps the first range.
        by_shape.emplace(read_u32(boxes, entry + kBoxShapeId), CpRange{start, end});
    }
    std::size_t const shape_count = plc_count(shapes, kShapeEntrySize);
    for (std::size_t i = 0; i < shape_count; ++i) {
        std::uint32_t const id = read_u32(shapes, (shape_count + 1) * 4 + i * kShapeEntrySize);
        auto const box = by_shape.find(id);
        if (box == by_shape.end()) continue;
        found.push_back({read_u32(shapes, i * 4), box->second});
        by_shape.erase(box);  // one box per shape
    }
    // A stable sort keeps shape-table order among boxes that share an anchor.
    std::stable_sort(found.begin(), found.end(),
                     [](AnchoredTextBox const& a, AnchoredTextBox const& b) { return a.anchor < b.anchor; });
    return found;
}

}  // namespace cw::documents
