#pragma once

// How values sit in the rows of the store's database (format version 2).
//
// Every row carries a checksum of its own bytes, so a flipped bit is found
// when the row is read instead of loading as a changed value.
//
//   store.value  form byte, 8-byte checksum (little-endian), payload
//                form 0 "whole": the payload is the value's encoding
//                form 1 "pieced": a list kept in pieces of consecutive
//                elements; the payload is the piece count, then per piece
//                its id (as a difference from the one before) and its
//                element count
//   piece.value  8-byte checksum, the encoding of a list of the piece's
//                elements
//
// The checksum is XXH3-64 of the payload, seeded with the row's key (store)
// or id (piece), so a row that turns up under another key or id does not
// pass either.

#include "platform/foundation/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cw::stored {

inline constexpr std::int64_t kFormatVersion = 2;

// Lists this long or longer are kept in pieces, so that changing, adding or
// removing one script rewrites one piece, not the whole list.
inline constexpr std::size_t kPiecedFrom = 16;
// A piece closes once its elements' encodings reach this many bytes or it
// holds this many elements: a few pages to rewrite per change, and few
// enough pieces that the list of them stays small.
inline constexpr std::size_t kPieceBytes = 16 * 1024;
inline constexpr std::size_t kPieceElements = 256;

inline bool kept_in_pieces(Value const& value)
{
    return value.is_list() && value.as_list().size() >= kPiecedFrom;
}

// A store row as read back.
struct Row {
    // Set for a whole value.
    std::optional<Value> value;
    // For a pieced list: the piece ids in list order, and how many
    // elements each holds.
    std::vector<std::int64_t> ids;
    std::vector<std::size_t> counts;
};

// Appends the row bytes of a whole value; false when it nests too deeply.
bool frame_whole(std::string_view key, Value const&, std::string& out);
void frame_pieced(std::string_view key, std::vector<std::int64_t> const& ids, std::vector<std::size_t> const& counts, std::string& out);
// None (and why) when the checksum fails or the payload does not decode.
std::optional<Row> read_row(std::string_view key, std::string_view bytes, std::string* why);

// A piece's row bytes: its elements as one list.
bool frame_piece(std::int64_t id, List::const_iterator begin, List::const_iterator end, std::string& out);
std::optional<List> read_piece(std::int64_t id, std::string_view bytes, std::string* why);

}

namespace cw::stored {

// A list kept in pieces, as it was last read or written: its elements, and
// the id and element count of each piece. The list value shares its storage
// with the store's own copy, so keeping it costs no copy of the elements.
struct PiecedList {
    Value list { List {} };
    std::vector<std::int64_t> ids;
    std::vector<std::size_t> counts;

    List const& values() const { return std::as_const(list).as_list(); }
};

}
