/*
 * Builds and checks the bytes of store and piece rows. Each frame_ function appends its header,
 * leaves eight zero bytes for a checksum, appends the payload, and then fills in the checksum over
 * the payload. Each read_ function checks that checksum before decoding anything. Pieced rows
 * record their piece ids as zigzag varint differences, with an element count for each. The
 * checksum seed ties a row to its key and form, or to its piece id.
 */
#include "stored_form.h"

#include "platform/foundation/value_codec.h"

#include <xxhash.h>

namespace cw::stored {

namespace {

enum Form : unsigned char { Whole = 0, Pieced = 1 };

constexpr std::size_t kChecksumSize = 8;

std::uint64_t key_seed(std::string_view key, Form form)
{
    // XORing in the form gives whole and pieced rows under one key different seeds, so a form byte
    // flipped from 0 to 1 fails the check.
    return XXH3_64bits(key.data(), key.size()) ^ form;
}

void put_checksum(std::string& out, std::size_t at, std::uint64_t seed)
{
    // The checksum covers everything after the slot up to the current end of `out`, so it must run
    // after the payload is appended and with `at` pointing at the slot.
    std::uint64_t const sum = XXH3_64bits_withSeed(out.data() + at + kChecksumSize, out.size() - at - kChecksumSize, seed);
    for (std::size_t i = 0; i < kChecksumSize; ++i)
        out[at + i] = static_cast<char>((sum >> (8 * i)) & 0xff);
}

bool checksum_holds(std::string_view bytes, std::uint64_t seed)
{
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < kChecksumSize; ++i)
        stored |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return stored == XXH3_64bits_withSeed(bytes.data() + kChecksumSize, bytes.size() - kChecksumSize, seed);
}

void put_varint(std::string& out, std::uint64_t v)
{
    // Seven bits per byte, low bits first, with the high bit set on every byte except the last:
    // 300 becomes 0xAC 0x02.
    for (; v >= 0x80; v >>= 7)
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    out.push_back(static_cast<char>(v));
}

std::optional<std::uint64_t> get_varint(std::string_view bytes, std::size_t& pos)
{
    std::uint64_t v = 0;
    // At most ten bytes are read; running off the end, or no final byte within ten, gives none.
    for (int shift = 0; shift < 64 && pos < bytes.size(); shift += 7) {
        auto const b = static_cast<unsigned char>(bytes[pos++]);
        v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
    }
    return std::nullopt;
}

bool read_pieces(std::string_view payload, Row& row, std::string* why)
{
    std::size_t pos = 0;
    auto count = get_varint(payload, pos);
    // Each piece takes at least two bytes, so a count larger than the payload cannot be valid;
    // rejecting it also keeps the reserves below bounded.
    if (!count || *count > payload.size()) {
        *why = "its piece count is unreadable";
        return false;
    }
    row.ids.reserve(*count);
    row.counts.reserve(*count);
    std::uint64_t previous = 0;
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto delta = get_varint(payload, pos);
        auto elements = delta ? get_varint(payload, pos) : std::nullopt;
        if (!elements) {
            *why = "its pieces end early";
            return false;
        }
        // Zigzag differences: ids mostly ascend by one, so most take a byte.
        previous += (*delta >> 1) ^ (0 - (*delta & 1));
        // Zigzag decoding: 2 adds 1 and 1 subtracts 1; the sum wraps modulo 2^64, so ids go back
        // into the signed range unchanged.
        row.ids.push_back(static_cast<std::int64_t>(previous));
        row.counts.push_back(*elements);
    }
    // Bytes left over after the last piece mean the row is damaged.
    if (pos != payload.size()) {
        *why = "stray bytes follow its pieces";
        return false;
    }
    return true;
}

}

bool frame_whole(std::string_view key, Value const& value, std::string& out)
{
    std::size_t const at = out.size();
    out.push_back(static_cast<char>(Whole));
    out.append(kChecksumSize, '\0');
    if (!encode_value(value, out))
        return false;
    // The form byte sits outside the checksummed range and is instead covered by the seed.
    put_checksum(out, at + 1, key_seed(key, Whole));
    return true;
}

void frame_pieced(std::string_view key, std::vector<std::int64_t> const& ids, std::vector<std::size_t> const& counts, std::string& out)
{
    std::size_t const at = out.size();
    out.push_back(static_cast<char>(Pieced));
    out.append(kChecksumSize, '\0');
    put_varint(out, ids.size());
    std::uint64_t previous = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::uint64_t const delta = static_cast<std::uint64_t>(ids[i]) - previous;
        // Zigzag encoding, with the first id measured from 0: a delta of 1 becomes 2 and a delta
        // of -1 becomes 1.
        put_varint(out, (delta << 1) ^ (0 - (delta >> 63)));
        put_varint(out, counts[i]);
        previous = static_cast<std::uint64_t>(ids[i]);
    }
    put_checksum(out, at + 1, key_seed(key, Pieced));
}

std::optional<Row> read_row(std::string_view key, std::string_view bytes, std::string* why)
{
    if (bytes.size() < 1 + kChecksumSize) {
        *why = "it is too short";
        return std::nullopt;
    }
    auto const form = static_cast<unsigned char>(bytes[0]);
    if (form != Whole && form != Pieced) {
        *why = "it has an unknown form " + std::to_string(form);
        return std::nullopt;
    }
    // What remains after the form byte is the checksum followed by the payload.
    if (!checksum_holds(bytes.substr(1), key_seed(key, Form(form)))) {
        *why = "its checksum does not match";
        return std::nullopt;
    }
    std::string_view const payload = bytes.substr(1 + kChecksumSize);
    Row row;
    if (form == Whole) {
        row.value = decode_value(payload, why);
        if (!row.value)
            return std::nullopt;
        return row;
    }
    if (!read_pieces(payload, row, why))
        return std::nullopt;
    return row;
}

bool frame_piece(std::int64_t id, List::const_iterator begin, List::const_iterator end, std::string& out)
{
    std::size_t const at = out.size();
    // Piece rows have no form byte; the checksum slot comes first and the seed is the id itself.
    out.append(kChecksumSize, '\0');
    // The same bytes as the list of these elements would encode to.
    if (!encode_value(Value(List(begin, end)), out))
        return false;
    put_checksum(out, at, static_cast<std::uint64_t>(id));
    return true;
}

std::optional<List> read_piece(std::int64_t id, std::string_view bytes, std::string* why)
{
    if (bytes.size() < kChecksumSize) {
        *why = "it is too short";
        return std::nullopt;
    }
    if (!checksum_holds(bytes, static_cast<std::uint64_t>(id))) {
        *why = "its checksum does not match";
        return std::nullopt;
    }
    auto value = decode_value(bytes.substr(kChecksumSize), why);
    // When decoding fails, the reason decode_value gave is kept; a value that decodes but is not a
    // list gets its own reason.
    if (!value || !value->is_list()) {
        if (value)
            *why = "it is not a list";
        return std::nullopt;
    }
    return std::move(value->as_list());
}

}
