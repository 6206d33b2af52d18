#pragma once

// The piece table of a Word document: which runs of the WordDocument stream
// hold the characters of the text, in order, and whether each run is 8-bit
// or UTF-16.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cw::documents {

// Character positions [start, end) of a document's text.
struct CpRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

struct Piece {
    std::uint32_t cp_start = 0;
    std::uint32_t cp_end = 0;
    std::uint32_t offset = 0;  // byte offset in the WordDocument stream
    bool compressed = false;   // one byte per character instead of two
};

// Reads the CLX at [fc, fc + lcb) of table; nullopt when it is damaged.
std::optional<std::vector<Piece>> read_piece_table(std::string_view table, std::uint32_t fc, std::uint32_t lcb);

}  // namespace cw::documents
