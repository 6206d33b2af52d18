// Word 6 and Word 95 (.doc from before Word 97): the same container and
// the same kind of piece table, but an older FIB at fixed offsets, the
// piece table in the WordDocument stream itself, and 8-bit text only, in
// the code page of the document's language.
//
// Character properties use an older encoding and are not read: tracked
// deletions and hidden text show in these files.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux/documents/byte_reader.h"
#include "platform/linux/documents/codepage.h"
#include "platform/linux/documents/doc_pieces.h"
#include "platform/linux/documents/doc_text.h"
#include "platform/linux/documents/limits.h"
#include "platform/linux/documents/messages.h"
#include "platform/linux/documents/readers.h"
#include "platform/linux/documents/result.h"
#include "platform/linux/documents/unicode.h"

namespace cw::documents {
namespace {

constexpr std::size_t kFibSize = 0x168;
constexpr std::uint16_t kComplexFlag = 0x0004;
constexpr std::size_t kLanguage = 0x06;
constexpr std::size_t kTextStart = 0x18;   // fcMin
constexpr std::size_t kStoryLengths = 0x34;  // ccpText, ccpFtn, ccpHdd, ccpMcr, ccpAtn, ccpEdn, ccpTxbx
constexpr std::size_t kTextBoxStory = 6;
constexpr std::size_t kClx = 0x160;

// The Windows code page of a document language (its primary language id).
int code_page_for_language(std::uint16_t lid) {
    switch (lid & 0x3FF) {
        case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian
        case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x24: return 1250;  // Czech, Hungarian, Polish, Romanian, Slovak, Slovenian
        case 0x1A: return (lid == 0x0C1A) ? 1251 : 1250;  // Serbian Cyrillic, else Croatian
        case 0x08: return 1253;
        case 0x1F: return 1254;
        case 0x0D: return 1255;
        case 0x01: return 1256;
        case 0x25: case 0x26: case 0x27: return 1257;
        case 0x2A: return 1258;
        case 0x1E: return 874;
        case 0x11: return 932;
        case 0x12: return 949;
        case 0x04: return lid == 0x0804 || lid == 0x1004 ? 936 : 950;
        default: return 1252;
    }
}

struct Range {
    std::uint64_t start;
    std::uint64_t end;
};

// The bytes of characters [range.start, range.end) through the pieces.
bool append_range(std::string_view word, std::vector<Piece> const& pieces, Range range, std::string& bytes) {
    for (Piece const& p : pieces) {
        std::uint64_t const from = std::max<std::uint64_t>(p.cp_start, range.start);
        std::uint64_t const to = std::min<std::uint64_t>(p.cp_end, range.end);
        if (to <= from) continue;
        std::uint64_t const first = p.offset + (from - p.cp_start);
        if (!fits(word, first, to - from)) return false;
        bytes.append(word.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(to - from)));
        if (bytes.size() > kMaxWorkUnits) throw OutputTooLarge{};
    }
    return true;
}

// Feeds UTF-8 text through the Word character rules (fields, breaks, cells).
void feed(std::string_view utf8, DocText& text) {
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t const n = std::max<std::size_t>(utf8_sequence_length(utf8, i), 1);
        auto const b = static_cast<unsigned char>(utf8[i]);
        char32_t cp = b;
        if (n == 2) cp = ((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
        if (n == 3) cp = ((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
        if (n == 4) {
            cp = ((b & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) | (utf8[i + 3] & 0x3F);
        }
        if (cp < 0x10000) {
            text.add(static_cast<char16_t>(cp));
        } else {
            text.add_symbol(cp);
        }
        i += n;
    }
}

}  // namespace

ExtractResult read_word6(std::string_view word) {
    if (word.size() < kFibSize) return failure(messages::kDamagedDoc);
    std::uint64_t story_start[kTextBoxStory + 2] = {};
    for (std::size_t i = 0; i <= kTextBoxStory; ++i) {
        story_start[i + 1] = story_start[i] + read_u32(word, kStoryLengths + i * 4);
    }
    Range const body{0, story_start[1]};
    Range const text_boxes{story_start[kTextBoxStory], story_start[kTextBoxStory + 1]};
    std::vector<Piece> pieces;
    if ((read_u16(word, 0x0A) & kComplexFlag) != 0) {
        auto read = read_piece_table(word, read_u32(word, kClx), read_u32(word, kClx + 4));
        if (!read) return failure(messages::kDamagedDoc);
        pieces = std::move(*read);
        for (Piece& p : pieces) p.compressed = true;  // these versions wrote 8-bit text only
    } else {
        pieces.push_back({0, static_cast<std::uint32_t>(std::min<std::uint64_t>(text_boxes.end, 0xFFFFFFFF)),
                          read_u32(word, kTextStart), true});
    }
    std::string bytes;
    if (!append_range(word, pieces, body, bytes)) return failure(messages::kDamagedDoc);
    std::string box_bytes;
    if (!append_range(word, pieces, text_boxes, box_bytes)) box_bytes.clear();

    char const* encoding = iconv_name_for_codepage(code_page_for_language(read_u16(word, kLanguage)));
    std::string out;
    DocText text(out);
    for (std::string const* story : {&bytes, &box_bytes}) {
        std::string utf8;
        if (!append_in_encoding(utf8, *story, encoding)) append_in_encoding(utf8, *story, "CP1252");
        feed(utf8, text);
        text.end_story();
    }
    text.finish();
    while (out.ends_with("\n\n")) out.pop_back();
    return finish_paragraphs(std::move(out));
}

}  // namespace cw::documents
