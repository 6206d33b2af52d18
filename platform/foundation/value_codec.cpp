/*
 * Encodes a Value into a compact tagged binary form and decodes it back, refusing any input that
 * is not exactly one well-formed value. Each value is a one-byte tag and its payload: varint
 * lengths and counts, zigzag varint integers, eight little-endian bytes for a double, and for a
 * record each key as a blob followed by its value, in ascending key order. encode_value first
 * sizes the whole output with encoded_size to reserve once, then writes with encode_into; both
 * stop past kMaxValueDepth levels. decode_value runs one Reader over the input, which tracks its
 * position and keeps the first error with its byte offset.
 */
#include "value_codec.h"

#include <bit>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

namespace cw {

namespace {

// The byte before every payload; the reader refuses any other value here as an unknown tag.
enum Tag : unsigned char {
    TagString = 0x01,
    TagInteger = 0x02,
    TagBoolean = 0x03,
    TagDouble = 0x04,
    TagBytes = 0x05,
    TagList = 0x06,
    TagRecord = 0x07,
};

// Seven bits per byte, lowest group first, high bit set on every byte but the last: 300 is written
// as 0xAC 0x02.
void put_varint(std::string& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void put_blob(std::string& out, std::string const& bytes)
{
    put_varint(out, bytes.size());
    out.append(bytes);
}

// Must agree byte for byte with put_varint: 127 takes 1 byte, 128 and 300 take 2.
std::size_t varint_size(std::uint64_t v)
{
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

// The exact size of the encoding, so the big script lists are written into
// one allocation instead of a series of growing copies. None when the value
// nests too deeply.
std::optional<std::size_t> encoded_size(Value const& value, int depth)
{
    // Depth counts from 1 at the top value and rises by one per list or record level, the same way
    // encode_into and the reader count it.
    if (depth > kMaxValueDepth)
        return std::nullopt;
    switch (value.kind()) {
    case Kind::String:
        // Tag, length varint and text: "abc" takes 1 + 1 + 3 = 5 bytes.
        return 1 + varint_size(value.as_string().size()) + value.as_string().size();
    case Kind::Integer: {
        auto v = static_cast<std::uint64_t>(value.as_integer());
        // Sizes the zigzag form encode_into writes, so -1 and 1 both take 2 bytes.
        return 1 + varint_size((v << 1) ^ (0 - (v >> 63)));
    }
    case Kind::Boolean:
        return 2;
    case Kind::Double:
        return 9;
    case Kind::Bytes:
        return 1 + varint_size(value.as_bytes().data.size()) + value.as_bytes().data.size();
    case Kind::List: {
        std::size_t total = 1 + varint_size(value.as_list().size());
        for (auto const& element : value.as_list()) {
            auto size = encoded_size(element, depth + 1);
            if (!size)
                return std::nullopt;
            total += *size;
        }
        return total;
    }
    case Kind::Record: {
        std::size_t total = 1 + varint_size(value.as_record().size());
        for (auto const& [key, element] : value.as_record()) {
            auto size = encoded_size(element, depth + 1);
            if (!size)
                return std::nullopt;
            // Each field adds its key blob (length varint and key) before its encoded value.
            total += varint_size(key.size()) + key.size() + *size;
        }
        return total;
    }
    }
    return std::nullopt;
}

bool encode_into(Value const& value, std::string& out, int depth)
{
    if (depth > kMaxValueDepth)
        return false;
    switch (value.kind()) {
    case Kind::String:
        out.push_back(static_cast<char>(TagString));
        put_blob(out, value.as_string());
        return true;
    case Kind::Integer: {
        auto v = static_cast<std::uint64_t>(value.as_integer());
        out.push_back(static_cast<char>(TagInteger));
        // Zigzag: 0, -1, 1, -2, ... map to 0, 1, 2, 3, ... so small negative
        // numbers stay short too.
        put_varint(out, (v << 1) ^ (0 - (v >> 63)));
        return true;
    }
    case Kind::Boolean:
        out.push_back(static_cast<char>(TagBoolean));
        // The boolean payload is exactly 0 or 1, the only bytes the reader accepts.
        out.push_back(value.as_boolean() ? 1 : 0);
        return true;
    case Kind::Double: {
        auto bits = std::bit_cast<std::uint64_t>(value.as_double());
        out.push_back(static_cast<char>(TagDouble));
        // Least significant byte first, so the layout does not depend on the machine's byte order.
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
        return true;
    }
    case Kind::Bytes:
        out.push_back(static_cast<char>(TagBytes));
        put_blob(out, value.as_bytes().data);
        return true;
    case Kind::List: {
        auto const& list = value.as_list();
        out.push_back(static_cast<char>(TagList));
        put_varint(out, list.size());
        for (auto const& element : list) {
            if (!encode_into(element, out, depth + 1))
                return false;
        }
        return true;
    }
    case Kind::Record: {
        auto const& record = value.as_record();
        out.push_back(static_cast<char>(TagRecord));
        put_varint(out, record.size());
        // std::map yields keys in ascending order, which the reader demands.
        for (auto const& [key, element] : record) {
            put_blob(out, key);
            if (!encode_into(element, out, depth + 1))
                return false;
        }
        return true;
    }
    }
    return false;
}

// Reads one value from a byte view, advancing m_pos. Every failure goes through fail, and the
// result owns its data, so it stays valid after the input bytes are gone.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    std::optional<Value> read_value(int depth)
    {
        if (depth > kMaxValueDepth)
            return fail("values nest deeper than " + std::to_string(kMaxValueDepth) + " levels");
        std::size_t const tag_offset = m_pos;
        // The tag is read here, so a value truncated exactly at its start fails before any switch
        // branch.
        if (m_pos >= m_bytes.size())
            return fail("value ends before its tag");
        auto const tag = static_cast<unsigned char>(m_bytes[m_pos++]);
        switch (tag) {
        case TagString: {
            auto text = read_blob();
            if (!text)
                return std::nullopt;
            // Empty text needs no storage and text past the limit gets its own; the bytes are
            // copied out of the input view either way.
            if (text->empty() || text->size() > kSharedBlockLimit)
                return Value(std::string(*text));
            return Value(keep(m_texts, *text));
        }
        case TagInteger: {
            auto zigzag = read_varint();
            if (!zigzag)
                return std::nullopt;
            // Undoes the zigzag: 1 becomes -1 and 2 becomes 1.
            auto v = (*zigzag >> 1) ^ (0 - (*zigzag & 1));
            return Value(static_cast<std::int64_t>(v));
        }
        case TagBoolean: {
            if (m_pos >= m_bytes.size())
                return fail("boolean ends before its byte");
            auto const b = static_cast<unsigned char>(m_bytes[m_pos]);
            // m_pos still points at the offending byte, so the error offset names it.
            if (b > 1)
                return fail("boolean byte is " + std::to_string(b) + ", not 0 or 1");
            ++m_pos;
            return Value(b == 1);
        }
        case TagDouble: {
            // The tag was read in bounds, so m_pos never exceeds the size and this subtraction
            // cannot wrap.
            if (m_bytes.size() - m_pos < 8)
                return fail("double ends before its 8 bytes");
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits |= std::uint64_t(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
            m_pos += 8;
            return Value(std::bit_cast<double>(bits));
        }
        case TagBytes: {
            auto data = read_blob();
            if (!data)
                return std::nullopt;
            if (data->size() > kSharedBlockLimit)
                return Value(Bytes { std::string(*data) });
            return Value(keep(m_bytes_read, Bytes { std::string(*data) }));
        }
        case TagList: {
            auto count = read_count();
            if (!count)
                return std::nullopt;
            List list;
            // read_count has already bounded the count by the bytes left, so this reservation
            // stays proportional to the input.
            list.reserve(*count);
            for (std::uint64_t i = 0; i < *count; ++i) {
                auto element = read_value(depth + 1);
                if (!element)
                    return std::nullopt;
                list.push_back(std::move(*element));
            }
            return Value(std::move(list));
        }
        case TagRecord: {
            auto count = read_count();
            if (!count)
                return std::nullopt;
            Record record;
            for (std::uint64_t i = 0; i < *count; ++i) {
                std::size_t const key_offset = m_pos;
                auto key = read_blob();
                if (!key)
                    return std::nullopt;
                // Ascending keys let each field go straight to the end of the
                // map, and make a repeated key detectable as damage.
                if (!record.empty() && !(std::string_view(record.rbegin()->first) < *key)) {
                    // Rewinds so the reported offset is the start of the out-of-order key, not the
                    // byte after it.
                    m_pos = key_offset;
                    return fail("record keys are not in strictly ascending order");
                }
                auto element = read_value(depth + 1);
                if (!element)
                    return std::nullopt;
                // Keys arrive strictly ascending, so the end of the map is always the right
                // insertion point.
                record.emplace_hint(record.end(), std::string(*key), std::move(*element));
            }
            return Value(std::move(record));
        }
        default:
            // Rewinds to the tag byte so the error offset points at it.
            m_pos = tag_offset;
            return fail("unknown tag " + std::to_string(tag));
        }
    }

    bool at_end() const { return m_pos == m_bytes.size(); }
    std::size_t position() const { return m_pos; }
    std::string const& error() const { return m_error; }

    // Keeps only the first message, tagged with the current position; later failures while
    // unwinding the recursion leave it as it is. Returning nullopt_t lets callers of any optional
    // type write return fail(...).
    std::nullopt_t fail(std::string message)
    {
        if (m_error.empty())
            m_error = std::move(message) + " (at byte " + std::to_string(m_pos) + ")";
        return std::nullopt;
    }

private:
    std::optional<std::uint64_t> read_varint()
    {
        std::uint64_t v = 0;
        // Shifts 0, 7, ... 63 allow at most ten bytes, enough for 64 bits.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_pos >= m_bytes.size())
                return fail("number ends early");
            auto const b = static_cast<unsigned char>(m_bytes[m_pos++]);
            std::uint64_t const group = b & 0x7f;
            // The tenth byte may only carry the single top bit.
            if (shift == 63 && group > 1)
                return fail("number does not fit in 64 bits");
            v |= group << shift;
            if (!(b & 0x80)) {
                // Only the shortest form is valid, so every value has exactly
                // one encoding.
                if (group == 0 && shift > 0)
                    return fail("number is not in its shortest form");
                return v;
            }
        }
        // Reached when the tenth byte still has its continuation bit set.
        return fail("number does not fit in 64 bits");
    }

    std::optional<std::string_view> read_blob()
    {
        auto length = read_varint();
        if (!length)
            return std::nullopt;
        // Compares against what is left rather than adding to m_pos, so a huge length cannot
        // overflow the check.
        if (*length > m_bytes.size() - m_pos)
            return fail("length " + std::to_string(*length) + " runs past the end");
        // A view into the input, not a copy; callers copy it before the value is built.
        auto view = m_bytes.substr(m_pos, *length);
        m_pos += *length;
        return view;
    }

    // An element count, checked against what is left so that a damaged count
    // cannot make us reserve gigabytes: every element takes at least one byte.
    std::optional<std::uint64_t> read_count()
    {
        auto count = read_varint();
        if (!count)
            return std::nullopt;
        // Each element or field takes at least one byte, so a larger count cannot be met by the
        // remaining input.
        if (*count > m_bytes.size() - m_pos)
            return fail("count " + std::to_string(*count) + " exceeds the bytes left");
        return count;
    }

    // The short strings and byte strings of one blob (titles, record
    // fields, colours) live side by side in one shared block each, which
    // their values share: a short string then costs no allocation of its
    // own, where a block per value would cost one or two, and a library has
    // tens of thousands of them. A block lives as long as any of its values,
    // so long texts get blocks of their own: a replaced text is never kept
    // alive by its neighbours.
    static constexpr std::size_t kSharedBlockLimit = 64;

    template<typename T>
    using Block = std::shared_ptr<std::deque<T>>;

    template<typename T, typename Content>
    static SharedImmutable<T> keep(Block<T>& block, Content&& content)
    {
        // The block is created on first use, so a blob with no short texts never allocates one.
        if (!block)
            block = std::make_shared<std::deque<T>>();
        // A deque never moves its elements as it grows, so the address taken here stays valid
        // while later texts are appended.
        T const& kept = block->emplace_back(std::forward<Content>(content));
        // An aliasing shared_ptr: it owns the whole block but points at this one element, so the
        // block lives as long as any value drawn from it.
        return SharedImmutable<T>(std::shared_ptr<T const>(block, &kept));
    }

    std::string_view m_bytes;
    std::size_t m_pos { 0 };
    std::string m_error;
    Block<std::string> m_texts;
    Block<Bytes> m_bytes_read;
};

}

bool encode_value(Value const& value, std::string& out)
{
    // Sizing first also checks depth, so when it fails nothing has been appended to out.
    auto size = encoded_size(value, 1);
    if (!size)
        return false;
    // Appends to whatever out already holds, reserving room for the existing bytes plus this
    // encoding.
    out.reserve(out.size() + *size);
    return encode_into(value, out, 1);
}

std::optional<std::size_t> encoded_size(Value const& value)
{
    return encoded_size(value, 1);
}

std::optional<std::string> encode_value(Value const& value)
{
    std::string out;
    if (!encode_value(value, out))
        return std::nullopt;
    return out;
}

std::optional<Value> decode_value(std::string_view bytes, std::string* error)
{
    Reader reader(bytes);
    auto value = reader.read_value(1);
    // The input must be exactly one value: three trailing bytes give "3 stray bytes after the
    // value" even when the value itself read cleanly.
    if (value && !reader.at_end()) {
        reader.fail(std::to_string(bytes.size() - reader.position()) + " stray bytes after the value");
        value.reset();
    }
    // error is written only on failure, and only when the caller passed one.
    if (!value && error)
        *error = reader.error();
    return value;
}

}
