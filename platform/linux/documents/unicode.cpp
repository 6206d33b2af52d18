/*
 * Turns code points, raw bytes and UTF-16 code units into UTF-8 for the document readers. Single
 * code points are range-checked before the foundation's encoder writes them. Byte strings are
 * copied sequence by sequence, with each malformed run replaced by U+FFFD. Utf16Decoder keeps a
 * high surrogate between calls until its partner arrives, and checks the size of the text it has
 * built before every append.
 */
#include "platform/linux/documents/unicode.h"

#include "platform/linux/documents/limits.h"

namespace cw::documents {
namespace {

bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
bool is_high_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool is_low_surrogate(char32_t cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || is_surrogate(cp)) cp = kReplacementChar;
    cw::append_utf8(out, static_cast<std::uint32_t>(cp));
}

namespace {

// A lead byte and the continuation bytes after it that were meant to belong
// to it count as one damaged character, as a cut-off character is.
std::size_t broken_sequence_length(std::string_view bytes, std::size_t i) {
    auto const lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the expected length. For example, E2 82 41 expects 3 bytes but stops at
    // 41, so E2 82 become one U+FFFD and 41 is read next. A stray continuation byte, or a lead of
    // C0, C1 or F5 and above, counts as 1.
    std::size_t const full = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
    std::size_t n = 1;
    while (n < full && i + n < bytes.size() && is_continuation(static_cast<unsigned char>(bytes[i + n]))) ++n;
    return n;
}

}  // namespace

void append_utf8_lossy(std::string& out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t const n = utf8_sequence_length(bytes, i);
        // A length of 0 means no valid sequence starts at i, so the loop still advances by at
        // least one byte and cannot stall.
        if (n == 0) {
            append_utf8(out, kReplacementChar);
            i += broken_sequence_length(bytes, i);
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
}

void Utf16Decoder::push(char16_t unit) {
    check_text_size(out_);
    if (is_low_surrogate(unit) && pending_high_ != 0) {
        // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        char32_t const cp = 0x10000 + ((char32_t{pending_high_} - 0xD800) << 10) + (unit - 0xDC00);
        pending_high_ = 0;
        append_utf8(out_, cp);
        return;
    }
    // Any unit that does not complete a waiting pair first turns the waiting high surrogate into
    // U+FFFD, so the output keeps the input order.
    flush();
    if (is_high_surrogate(unit)) {
        pending_high_ = unit;
    } else {
        append_utf8(out_, unit);  // a lone low surrogate becomes U+FFFD here
    }
}

void Utf16Decoder::push_code_point(char32_t cp) {
    check_text_size(out_);
    flush();
    append_utf8(out_, cp);
}

void Utf16Decoder::flush() {
    if (pending_high_ != 0) {
        pending_high_ = 0;
        append_utf8(out_, kReplacementChar);
    }
}

}  // namespace cw::documents
