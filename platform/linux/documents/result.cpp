/*
 * Builds the ExtractResult values that readers return. failure() carries only a message, and
 * empty_document() is ok with no text. finish_paragraphs() and finish_plain() enforce the size
 * ceiling, report text with nothing visible as an empty document, and repair invalid UTF-8 before
 * handing the text over.
 */
#include "platform/linux/documents/result.h"

#include <string_view>

#include "platform/linux/documents/limits.h"
#include "platform/linux/documents/messages.h"
#include "platform/linux/documents/unicode.h"

namespace cw::documents {
namespace {

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Multi-byte characters that show nothing on their own: no-break and
// typographic spaces, zero-width marks, direction marks, the byte-order mark.
bool starts_with_blank(std::string_view s) {
    static constexpr std::string_view kBlanks[] = {
        "\u00A0", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u200B", "\u200C", "\u200D", "\u200E",
        "\u200F", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF",
    };
    for (auto const blank : kBlanks) {
        if (s.starts_with(blank)) return true;
    }
    return false;
}

std::size_t blank_length(std::string_view s) {
    // Requires a non-empty s. has_visible_text only calls it while rest is non-empty.
    if (is_ascii_space(s.front())) return 1;
    if (static_cast<unsigned char>(s.front()) < 0x80) return 0;
    if (!starts_with_blank(s)) return 0;
    // Every listed blank below 0xE0 is U+00A0, encoded as two bytes (C2 A0). The others lie
    // between U+2000 and U+FEFF and take three bytes each.
    return static_cast<unsigned char>(s.front()) < 0xE0 ? 2 : 3;
}

}  // namespace

ExtractResult failure(char const* message) {
    ExtractResult r;
    r.error = message;
    return r;
}

// Counts only ASCII whitespace, unlike has_visible_text. An empty input returns true.
bool is_blank(std::string_view bytes) {
    for (char const c : bytes) {
        if (!is_ascii_space(c)) return false;
    }
    return true;
}

bool has_visible_text(std::string const& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t const n = blank_length(rest);
        // The first byte that is neither ASCII space nor a listed blank counts as visible.
        if (n == 0) return true;
        rest.remove_prefix(n);
    }
    return false;
}

ExtractResult empty_document() {
    ExtractResult r;
    r.ok = true;
    return r;
}

ExtractResult finish_paragraphs(std::string text) {
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    return finish_plain(std::move(text));
}

ExtractResult finish_plain(std::string text) {
    // Throws OutputTooLarge rather than returning a failure, so callers rely on guarded() to catch
    // it.
    check_text_size(text);
    // For example, text made only of newlines and no-break spaces comes back ok with an empty
    // text.
    if (!has_visible_text(text)) return empty_document();
    if (!is_valid_utf8(text)) {
        // Only XML parts declared UTF-8 but holding other bytes get here.
        std::string repaired;
        repaired.reserve(text.size() + 16);
        append_utf8_lossy(repaired, text);
        text = std::move(repaired);
    }
    ExtractResult r;
    r.ok = true;
    r.text = std::move(text);
    return r;
}

}  // namespace cw::documents
