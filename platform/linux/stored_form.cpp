#include "stored_form.h"

#include "platform/foundation/value_codec.h"

#include <xxhash.h>

namespace cw::stored {

namespace {

enum Form : unsigned char { Whole = 0, Pieced = 1 };

constexpr std::size_t kChecksumSize = 8;

std::uint64_t key_seed(std::string_view key, Form form)
{
    return XXH3_64bits(key.data(), key.size()) ^ form;
}

void put_checksum(std::string& out, std::size_t at, std::uint64_t seed)
{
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
    for (; v >= 0x80; v >>= 7)
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    out.push_back(static_cast<char>(v));
}

std::optional<std::uint64_t> get_varint(std::string_view bytes, std::size_t& pos)
{
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64 && pos < bytes.size(); shift += 7) {
        auto const b = static_cast<unsigned char>(bytes[pos++]);
        v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
    }
    return std::nullopt;
}

std::optional<std::vector<std::int64_t>> read_ids(std::string_view payload, std::string* why)
{
    std::size_t pos = 0;
    auto count = get_varint(payload, pos);
    if (!count || *count > payload.size()) {
        *why = "its element count is unreadable";
        return std::nullopt;
    }
    std::vector<std::int64_t> ids;
    ids.reserve(*count);
    std::uint64_t previous = 0;
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto delta = get_varint(payload, pos);
        if (!delta) {
            *why = "its element ids end early";
            return std::nullopt;
        }
        // Zigzag deltas: ids mostly ascend by one, so most take one byte.
        previous += (*delta >> 1) ^ (0 - (*delta & 1));
        ids.push_back(static_cast<std::int64_t>(previous));
    }
    if (pos != payload.size()) {
        *why = "stray bytes follow its element ids";
        return std::nullopt;
    }
    return ids;
}

}

bool frame_whole(std::string_view key, Value const& value, std::string& out)
{
    std::size_t const at = out.size();
    out.push_back(static_cast<char>(Whole));
    out.append(kChecksumSize, '\0');
    if (!encode_value(value, out))
        return false;
    put_checksum(out, at + 1, key_seed(key, Whole));
    return true;
}

void frame_pieced(std::string_view key, std::vector<std::int64_t> const& ids, std::string& out)
{
    std::size_t const at = out.size();
    out.push_back(static_cast<char>(Pieced));
    out.append(kChecksumSize, '\0');
    put_varint(out, ids.size());
    std::uint64_t previous = 0;
    for (auto id : ids) {
        std::uint64_t const delta = static_cast<std::uint64_t>(id) - previous;
        put_varint(out, (delta << 1) ^ (0 - (delta >> 63)));
        previous = static_cast<std::uint64_t>(id);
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
    auto ids = read_ids(payload, why);
    if (!ids)
        return std::nullopt;
    row.ids = std::move(*ids);
    return row;
}

bool frame_element(std::int64_t id, Value const& value, std::string& out)
{
    std::size_t const at = out.size();
    out.append(kChecksumSize, '\0');
    if (!encode_value(value, out))
        return false;
    put_checksum(out, at, static_cast<std::uint64_t>(id));
    return true;
}

std::optional<Value> read_element(std::int64_t id, std::string_view bytes, std::string* why)
{
    if (bytes.size() < kChecksumSize) {
        *why = "it is too short";
        return std::nullopt;
    }
    if (!checksum_holds(bytes, static_cast<std::uint64_t>(id))) {
        *why = "its checksum does not match";
        return std::nullopt;
    }
    return decode_value(bytes.substr(kChecksumSize), why);
}

}
