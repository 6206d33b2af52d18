#pragma once

// How values sit in the rows of the store's database (format version 2).
//
// Every row carries a checksum of its own bytes, so a flipped bit is found
// when the row is read instead of loading as a changed value.
//
//   store.value    form byte, 8-byte checksum (little-endian), payload
//                  form 0 "whole": the payload is the value's encoding
//                  form 1 "pieced": a list kept one element per row; the
//                  payload is the element count and the element ids
//   element.value  8-byte checksum, the element's encoding
//
// The checksum is XXH3-64 of the payload, seeded with the row's key (store)
// or id (element), so a row that turns up under another key or id does not
// pass either.

#include "platform/foundation/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::stored {

inline constexpr std::int64_t kFormatVersion = 2;

// Lists this long or longer are kept one element per row, so that changing,
// adding or removing one script writes one element, not the whole list.
inline constexpr std::size_t kPiecedFrom = 16;

inline bool kept_in_pieces(Value const& value)
{
    return value.is_list() && value.as_list().size() >= kPiecedFrom;
}

// A store row as read back.
struct Row {
    // Set for a whole value.
    std::optional<Value> value;
    // The element ids, in list order, for a pieced list.
    std::vector<std::int64_t> ids;
};

// Appends the row bytes of a whole value; false when it nests too deeply.
bool frame_whole(std::string_view key, Value const&, std::string& out);
void frame_pieced(std::string_view key, std::vector<std::int64_t> const& ids, std::string& out);
// None (and why) when the checksum fails or the payload does not decode.
std::optional<Row> read_row(std::string_view key, std::string_view bytes, std::string* why);

bool frame_element(std::int64_t id, Value const&, std::string& out);
std::optional<Value> read_element(std::int64_t id, std::string_view bytes, std::string* why);

}

namespace cw::stored {

// A list kept in pieces, as it was last read or written: its elements and
// the id of each element's row.
struct PiecedList {
    List values;
    std::vector<std::int64_t> ids;
};

}
