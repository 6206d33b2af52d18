/*
 * Finds the piece table in a Word document's CLX and turns it into Piece records. read_piece_table
 * skips the property blocks that lead the CLX. It passes the first piece-table block to
 * parse_pieces, which pairs each run of character positions with its byte offset and width. Any
 * size or bound that does not fit gives nullopt for the whole table.
 */
#include "platform/linux/documents/doc_pieces.h"

#include "platform/linux/documents/byte_reader.h"

namespace cw::documents {
namespace {

constexpr std::uint32_t kCompressedFlag = 0x40000000;
constexpr std::uint32_t kFcMask = 0x3FFFFFFF;

std::optional<std::vector<Piece>> parse_pieces(std::string_view plc) {
    // The layout is count + 1 character positions of 4 bytes, then count 8-byte descriptors, so 4
    // + 12 * count bytes; two pieces take 28, positions at 0, 4, 8 and descriptors from 12.
    if (plc.size() < 4 || (plc.size() - 4) % 12 != 0) return std::nullopt;
    std::size_t const count = (plc.size() - 4) / 12;
    std::size_t const descriptors = (count + 1) * 4;
    std::vector<Piece> pieces(count);
    for (std::size_t i = 0; i < count; ++i) {
        Piece& p = pieces[i];
        p.cp_start = read_u32(plc, i * 4);
        p.cp_end = read_u32(plc, (i + 1) * 4);
        // A piece whose end precedes its start rejects the whole table.
        if (p.cp_end < p.cp_start) return std::nullopt;
        // The file offset sits at byte 2 of each 8-byte descriptor.
        std::uint32_t const fc = read_u32(plc, descriptors + i * 8 + 2);
        p.compressed = (fc & kCompressedFlag) != 0;
        // With the compressed bit set the stored value is twice the byte offset: 0x40000800 gives
        // offset 0x400, one byte per character.
        p.offset = p.compressed ? (fc & kFcMask) / 2 : (fc & kFcMask);
    }
    return pieces;
}

}  // namespace

// The CLX is a run of property blocks (skipped) followed by the piece table.
std::optional<std::vector<Piece>> read_piece_table(std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
    if (!fits(table, fc, lcb)) return std::nullopt;
    std::string_view const clx = table.substr(fc, lcb);
    std::size_t pos = 0;
    while (pos < clx.size()) {
        if (clx[pos] == 0x01 && fits(clx, pos + 1, 2)) {
            auto const size = static_cast<std::int16_t>(read_u16(clx, pos + 1));
            // A 0x01 block carries a signed 16-bit size; a negative one rejects the CLX.
            if (size < 0) return std::nullopt;
            pos += 3 + static_cast<std::size_t>(size);
        } else if (clx[pos] == 0x02 && fits(clx, pos + 1, 4)) {
            std::uint32_t const size = read_u32(clx, pos + 1);
            if (!fits(clx, pos + 5, size)) return std::nullopt;
            // The first 0x02 block ends the walk; nothing after it is read.
            return parse_pieces(clx.substr(pos + 5, size));
        } else {
            return std::nullopt;
        }
    }
    // A CLX holding only property blocks, or nothing, has no piece table.
    return std::nullopt;
}

}  // namespace cw::documents
