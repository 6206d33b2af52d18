#include "platform/linux/documents/text_encoding.h"

#include <uchardet.h>

#include <algorithm>
#include <memory>

#include "platform/linux/documents/codepage.h"
#include "platform/linux/documents/cp1252.h"
#include "platform/linux/documents/limits.h"
#include "platform/linux/documents/unicode.h"

namespace cw::documents {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf32LeBom{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view kUtf32BeBom{"\x00\x00\xFE\xFF", 4};
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// How much of the file the statistics look at: enough for a clear answer,
// little enough to stay fast on a large file.
constexpr std::size_t kSampleSize = 64 * 1024;

unsigned char byte_at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

std::string decode_utf16(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    Utf16Decoder decoder(out);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        unsigned const first = byte_at(bytes, i);
        unsigned const second = byte_at(bytes, i + 1);
        decoder.push(static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
    }
    if (i < bytes.size()) decoder.push_code_point(kReplacementChar);  // a dangling odd byte
    decoder.flush();
    return out;
}

std::string decode_utf32(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 3 < bytes.size(); i += 4) {
        char32_t cp = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            cp |= char32_t{byte_at(bytes, i + k)} << (big_endian ? 24 - 8 * k : 8 * k);
        }
        append_utf8(out, cp);
        check_text_size(out);
    }
    if (i < bytes.size()) append_utf8(out, kReplacementChar);
    return out;
}

bool is_text_control(unsigned unit) {
    return unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\v' && unit != '\f' && unit != '\r';
}

// The share of UTF-16 units in sample that are control characters no text
// holds is at most 1%.
bool units_look_like_text(std::string_view sample, bool big_endian) {
    std::size_t controls = 0, units = 0;
    for (std::size_t i = 0; i + 1 < sample.size(); i += 2, ++units) {
        unsigned const first = byte_at(sample, i);
        unsigned const second = byte_at(sample, i + 1);
        controls += is_text_control(big_endian ? (first << 8) | second : (second << 8) | first);
    }
    return controls * 100 <= units;
}

// UTF-16 text without a mark: most of a Latin, Cyrillic or Greek text has a
// NUL high byte in every other position, and the other positions hardly any.
std::optional<bool> utf16_by_nul_pattern(std::string_view sample) {
    std::size_t const pairs = sample.size() / 2;
    if (pairs < 2) return std::nullopt;
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i + 1 < sample.size(); i += 2) {
        even += sample[i] == '\0';
        odd += sample[i + 1] == '\0';
    }
    // At least a third of the units carry a NUL in one half, the other half
    // is almost never NUL, and the units read as text.
    std::optional<bool> big_endian;
    if (odd * 3 >= pairs && even * 20 <= odd) big_endian = false;
    if (even * 3 >= pairs && odd * 20 <= even) big_endian = true;
    if (big_endian && !units_look_like_text(sample, *big_endian)) return std::nullopt;
    return big_endian;
}

// Bytes that no text file holds: the C0 controls other than tab,
// line feed, vertical tab, form feed, carriage return and end-of-file (^Z,
// which old editors appended), and escape (ANSI colour in logs).
bool is_binary(std::string_view sample) {
    std::size_t controls = 0;
    for (char const c : sample) {
        auto const b = static_cast<unsigned char>(c);
        controls += is_text_control(b) && b != 0x1A && b != 0x1B;
    }
    return controls * 100 > sample.size();  // more than 1%
}

struct Utf8Census {
    std::size_t multibyte = 0;  // well-formed sequences of two or more bytes
    std::size_t invalid = 0;    // bytes that start no well-formed sequence
    bool only_cut_at_end = false;
};

// True when tail is the start of a multi-byte character whose last bytes
// are missing: a lead byte followed only by continuation bytes.
bool is_cut_character(std::string_view tail) {
    if (tail.empty() || tail.size() > 3) return false;
    auto const lead = static_cast<unsigned char>(tail[0]);
    std::size_t const full = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (full <= tail.size()) return false;
    return std::all_of(tail.begin() + 1, tail.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
}

Utf8Census utf8_census(std::string_view bytes) {
    Utf8Census census;
    std::size_t first_invalid = bytes.size();
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t const n = utf8_sequence_length(bytes, i);
        if (n == 0) {
            ++census.invalid;
            first_invalid = std::min(first_invalid, i);
            ++i;
        } else {
            census.multibyte += n > 1;
            i += n;
        }
    }
    census.only_cut_at_end = census.invalid > 0 && is_cut_character(bytes.substr(first_invalid));
    return census;
}

// UTF-8 with a damaged character here and there still reads as UTF-8: the
// well-formed multi-byte characters far outnumber the stray bytes. Text in
// an 8-bit code page almost never forms a well-formed sequence by chance.
bool reads_as_utf8(Utf8Census const& c) {
    if (c.invalid == 0) return true;
    // A file cut inside its last character, when the rest shows it is UTF-8.
    if (c.only_cut_at_end && c.multibyte > 0) return true;
    return c.multibyte >= 4 && c.invalid * 8 <= c.multibyte;
}

struct UchardetDeleter {
    void operator()(uchardet* d) const { uchardet_delete(d); }
};

// The detector's name for the sample's code page, or "" when it has none.
std::string detect_code_page(std::string_view sample) {
    std::unique_ptr<uchardet, UchardetDeleter> const detector(uchardet_new());
    if (!detector) return {};
    if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return {};
    uchardet_data_end(detector.get());
    char const* charset = uchardet_get_charset(detector.get());
    return charset == nullptr ? std::string{} : std::string(charset);
}

// Names the detector gives that are not a legacy code page of this text.
bool unusable_guess(std::string const& name) {
    return name.empty() || name == "ASCII" || name.starts_with("UTF") ||
           name == "ISO-8859-1" || name == "WINDOWS-1252";  // both read best as Windows-1252
}

DecodedText legacy(std::string_view bytes) {
    std::string const guess = detect_code_page(bytes.substr(0, kSampleSize));
    DecodedText decoded;
    decoded.text.reserve(bytes.size() + bytes.size() / 2);
    if (!unusable_guess(guess) && append_in_encoding(decoded.text, bytes, guess.c_str())) {
        decoded.encoding = guess;
        return decoded;
    }
    decoded.text.clear();
    append_cp1252(decoded.text, bytes);
    decoded.encoding = "WINDOWS-1252";
    return decoded;
}

}  // namespace

std::optional<DecodedText> decode_text(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) {
        DecodedText d{{}, "UTF-8"};
        append_utf8_lossy(d.text, bytes.substr(kUtf8Bom.size()));
        return d;
    }
    if (bytes.starts_with(kUtf32LeBom)) return DecodedText{decode_utf32(bytes.substr(4), false), "UTF-32LE"};
    if (bytes.starts_with(kUtf32BeBom)) return DecodedText{decode_utf32(bytes.substr(4), true), "UTF-32BE"};
    if (bytes.starts_with(kUtf16LeBom)) return DecodedText{decode_utf16(bytes.substr(2), false), "UTF-16LE"};
    if (bytes.starts_with(kUtf16BeBom)) return DecodedText{decode_utf16(bytes.substr(2), true), "UTF-16BE"};
    std::string_view const sample = bytes.substr(0, kSampleSize);
    if (auto const big_endian = utf16_by_nul_pattern(sample)) {
        return DecodedText{decode_utf16(bytes, *big_endian), *big_endian ? "UTF-16BE" : "UTF-16LE"};
    }
    if (bytes.find('\0') != std::string_view::npos || is_binary(sample)) return std::nullopt;
    Utf8Census const census = utf8_census(bytes);
    if (reads_as_utf8(census)) {
        DecodedText d{{}, "UTF-8"};
        if (census.invalid == 0) {
            d.text.assign(bytes);
        } else {
            append_utf8_lossy(d.text, bytes);
        }
        return d;
    }
    return legacy(bytes);
}

}  // namespace cw::documents
