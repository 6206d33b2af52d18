/*
 * Encodes bytes as standard base64 text with '=' padding, and decodes only text that is exactly
 * the form the encoder writes. Encoding packs each three bytes into a 24-bit number and emits its
 * four 6-bit digits from the alphabet. Decoding reverses this through base64_digit, checking the
 * length, where padding may sit and the leftover bits. base64 is append_base64 into a fresh
 * string.
 */
#include "base64.h"

#include <cstdint>

namespace cw {

static constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void append_base64(std::string& out, std::string_view bytes)
{
    std::size_t i = 0;
    // Whole three-byte groups come first. Example: "Man" gives n = 0x4D616E, whose digits 19, 22,
    // 5 and 46 spell "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t const n = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16
            | std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8
            | std::uint32_t(static_cast<unsigned char>(bytes[i + 2]));
        out.push_back(kBase64Alphabet[(n >> 18) & 63]);
        out.push_back(kBase64Alphabet[(n >> 12) & 63]);
        out.push_back(kBase64Alphabet[(n >> 6) & 63]);
        out.push_back(kBase64Alphabet[n & 63]);
    }
    std::size_t const rest = bytes.size() - i;
    if (rest == 0)
        return;
    // One or two bytes remain. The missing bytes count as zero, and each missing byte turns one
    // output digit into '='. Example: "M" gives "TQ==".
    std::uint32_t n = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2)
        n |= std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out.push_back(kBase64Alphabet[(n >> 18) & 63]);
    out.push_back(kBase64Alphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
}

static int base64_digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::optional<std::string> decode_base64(std::string_view text, std::string& why)
{
    if (text.size() % 4 != 0) {
        why = "base64 text length " + std::to_string(text.size()) + " is not a multiple of 4";
        return std::nullopt;
    }
    std::size_t padding = 0;
    // Padding is counted only from the end. A '=' anywhere else fails the digit check below, and
    // in the last group it is accepted only at the positions this count allows, so "A=B=" is
    // refused.
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool const last = i + 4 == text.size();
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char const c = text[i + j];
            int digit = base64_digit(c);
            if (digit < 0) {
                if (c == '=' && last && j >= 4 - padding) {
                    digit = 0;
                } else {
                    why = "base64 text has an unexpected character at offset " + std::to_string(i + j);
                    return std::nullopt;
                }
            }
            n = n << 6 | std::uint32_t(digit);
        }
        out.push_back(static_cast<char>((n >> 16) & 0xff));
        // With one or two '=' the group carries only one or two bytes, and the bits of the last
        // real digit below them must be zero. "TR==" is refused because R leaves a set bit where
        // "TQ==" has none.
        if (last && padding == 2) {
            if (n & 0xffff) {
                why = "base64 text has stray bits before its padding";
                return std::nullopt;
            }
            break;
        }
        out.push_back(static_cast<char>((n >> 8) & 0xff));
        if (last && padding == 1) {
            if (n & 0xff) {
                why = "base64 text has stray bits before its padding";
                return std::nullopt;
            }
            break;
        }
        out.push_back(static_cast<char>(n & 0xff));
    }
    return out;
}

std::string base64(std::string_view bytes)
{
    std::string out;
    append_base64(out, bytes);
    return out;
}

}
