// Word 97-2003 (.doc): the WordDocument stream starts with the file
// information block (FIB), which says which table stream holds the piece
// table. The piece table maps character positions to runs of text that are
// either 8-bit Windows-1252 or UTF-16LE in the WordDocument stream.
//
// A presenter's script is the main body and the text boxes placed in it.
// They are the first ccpText characters and, after the footnote, header,
// comment and endnote stories, the text-box story; the text boxes follow the
// body. Headers, footers, notes and comments are left out.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/documents/byte_reader.h"
#include "platform/linux/documents/compound_file.h"
#include "platform/linux/documents/cp1252.h"
#include "platform/linux/documents/doc_pieces.h"
#include "platform/linux/documents/doc_properties.h"
#include "platform/linux/documents/doc_text.h"
#include "platform/linux/documents/doc_text_boxes.h"
#include "platform/linux/documents/documents.h"
#include "platform/linux/documents/limits.h"
#include "platform/linux/documents/messages.h"
#include "platform/linux/documents/readers.h"
#include "platform/linux/documents/result.h"
#include "platform/linux/documents/symbol_fonts.h"

namespace cw::documents {
namespace {

constexpr std::uint16_t kWordIdent = 0xA5EC;
constexpr std::uint16_t kWord6Ident = 0xA5DC;
constexpr std::uint16_t kFirstWord97Version = 0xC0;  // Word 6 and 95 wrote 0x65-0x69
constexpr std::uint16_t kEncryptedFlag = 0x0100;
constexpr std::uint16_t kTable1Flag = 0x0200;
// In the FIB's array of 32-bit counts: the lengths of the stories in order,
// body, footnotes, headers, (unused), comments, endnotes, text boxes.
constexpr std::size_t kCcpTextIndex = 3;
constexpr std::size_t kCcpTextBoxIndex = 9;
// In the FIB's array of offset/length pairs.
constexpr std::size_t kChpxBinTableIndex = 12;
constexpr std::size_t kPapxBinTableIndex = 13;
constexpr std::size_t kFontTableIndex = 15;
constexpr std::size_t kClxIndex = 33;
constexpr std::size_t kShapesIndex = 40;     // PlcSpaMom
constexpr std::size_t kTextBoxesIndex = 56;  // PlcftxbxTxt
constexpr char16_t kCellMark = 0x07;
constexpr char16_t kParagraphMark = 0x0D;

struct Fib {
    bool table1 = false;
    CpRange body;
    CpRange text_boxes;
    std::uint32_t fc_clx = 0;
    std::uint32_t lcb_clx = 0;
    std::uint32_t fc_chpx = 0;
    std::uint32_t lcb_chpx = 0;
    std::uint32_t fc_papx = 0;
    std::uint32_t lcb_papx = 0;
    std::uint32_t fc_fonts = 0;
    std::uint32_t lcb_fonts = 0;
    std::uint32_t fc_shapes = 0;
    std::uint32_t lcb_shapes = 0;
    std::uint32_t fc_boxes = 0;
    std::uint32_t lcb_boxes = 0;
};



// Reads the variable-length parts of the FIB: a count-prefixed array of
// 16-bit values, one of 32-bit values, then offset/length pairs.
std::optional<Fib> parse_fib_arrays(std::string_view word, std::uint16_t flags) {
    std::size_t pos = 0x20;
    if (!fits(word, pos, 2)) return std::nullopt;
    pos += 2 + std::size_t{read_u16(word, pos)} * 2;
    if (!fits(word, pos, 2)) return std::nullopt;
    std::size_t const counts = pos + 2;
    std::size_t const count_len = read_u16(word, pos);
    pos = counts + count_len * 4;
    if (count_len <= kCcpTextIndex || !fits(word, pos, 2)) return std::nullopt;
    std::uint64_t cp = 0;
    std::uint64_t story_start[kCcpTextBoxIndex + 1] = {};
    for (std::size_t i = kCcpTextIndex; i <= kCcpTextBoxIndex && i < count_len; ++i) {
        story_start[i] = cp;
        cp += read_u32(word, counts + i * 4);
    }
    std::size_t const pairs = pos + 2;
    std::size_t const pair_len = read_u16(word, pos);
    if (pair_len <= kClxIndex || !fits(word, pairs, pair_len * 8)) return std::nullopt;
    Fib fib;
    fib.table1 = (flags & kTable1Flag) != 0;
    fib.body = {0, read_u32(word, counts + kCcpTextIndex * 4)};
    if (count_len > kCcpTextBoxIndex) {
        std::uint64_t const start = story_start[kCcpTextBoxIndex];
        fib.text_boxes = {start, start + read_u32(word, counts + kCcpTextBoxIndex * 4)};
    }
    fib.fc_clx = read_u32(word, pairs + kClxIndex * 8);
    fib.lcb_clx = read_u32(word, pairs + kClxIndex * 8 + 4);
    fib.fc_chpx = read_u32(word, pairs + kChpxBinTableIndex * 8);
    fib.lcb_chpx = read_u32(word, pairs + kChpxBinTableIndex * 8 + 4);
    fib.fc_papx = read_u32(word, pairs + kPapxBinTableIndex * 8);
    fib.lcb_papx = read_u32(word, pairs + kPapxBinTableIndex * 8 + 4);
    fib.fc_fonts = read_u32(word, pairs + kFontTableIndex * 8);
    fib.lcb_fonts = read_u32(word, pairs + kFontTableIndex * 8 + 4);
    if (pair_len > kTextBoxesIndex && fits(word, pairs, (kTextBoxesIndex + 1) * 8)) {
        fib.fc_shapes = read_u32(word, pairs + kShapesIndex * 8);
        fib.lcb_shapes = read_u32(word, pairs + kShapesIndex * 8 + 4);
        fib.fc_boxes = read_u32(word, pairs + kTextBoxesIndex * 8);
        fib.lcb_boxes = read_u32(word, pairs + kTextBoxesIndex * 8 + 4);
    }
    return fib;
}

// Walks the characters of a document's stories through the piece table,
// with their character properties.
class StoryReader {
public:
    StoryReader(std::string_view word, std::string_view table, Fib const& fib, std::vector<Piece> const& pieces,
                DocText& text)
        : word_(word), pieces_(pieces), text_(text) {
        if (fits(table, fib.fc_shapes, fib.lcb_shapes) && fits(table, fib.fc_boxes, fib.lcb_boxes)) {
            boxes_ = anchored_text_boxes(table.substr(fib.fc_shapes, fib.lcb_shapes),
                                         table.substr(fib.fc_boxes, fib.lcb_boxes), fib.text_boxes);
        }
        if (fits(table, fib.fc_chpx, fib.lcb_chpx)) {
            runs_ = CharacterRuns(word, table.substr(fib.fc_chpx, fib.lcb_chpx));
        }
        if (fits(table, fib.fc_fonts, fib.lcb_fonts)) {
            fonts_ = read_font_names(table.substr(fib.fc_fonts, fib.lcb_fonts));
        }
        if (fits(table, fib.fc_papx, fib.lcb_papx)) {
            paragraphs_ = ParagraphRuns(word, table.substr(fib.fc_papx, fib.lcb_papx));
        }
    }

    // False when a piece points outside the WordDocument stream.
    bool read(CpRange range) {
        for (Piece const& p : pieces_) {
            if (!append_piece(p, range)) return false;
        }
        return true;
    }

    // The body, each text box after the paragraph that anchors it, and the
    // boxes whose anchor was not met (or all of the story, when the file
    // does not say where its boxes are anchored) after the body.
    bool read_body_and_boxes(CpRange body, CpRange story) {
        if (!read(body)) return false;
        text_.end_story();
        if (boxes_.empty()) {
            if (!read(story)) return false;
            if (story.end > story.start) text_.trim_blank_lines();  // the story ends with an empty paragraph
            return true;
        }
        for (; next_box_ < boxes_.size(); ++next_box_) held_.push_back(boxes_[next_box_].story);
        return release_boxes();
    }

private:
    bool append_piece(Piece const& p, CpRange range) {
        std::uint64_t const from = std::max<std::uint64_t>(p.cp_start, range.start);
        std::uint64_t const to = std::min<std::uint64_t>(p.cp_end, range.end);
        if (to <= from) return true;
        std::size_t const count = static_cast<std::size_t>(to - from);
        std::size_t const width = p.compressed ? 1 : 2;
        std::uint64_t const first = p.offset + (from - p.cp_start) * width;
        if (!fits(word_, first, std::uint64_t{count} * width)) return false;
        // Pieces may all point at the same text; the work, not only the
        // output, has a ceiling.
        work_ += count;
        if (work_ > kMaxWorkUnits) throw OutputTooLarge{};
        std::string_view const bytes = word_.substr(static_cast<std::size_t>(first), count * width);
        auto const fc = static_cast<std::uint32_t>(first);
        runs_.seek(fc);
        for (std::size_t i = 0; i < count; ++i) {
            char16_t const c = p.compressed
                ? static_cast<char16_t>(cp1252_to_unicode(static_cast<unsigned char>(bytes[i])))
                : static_cast<char16_t>(read_u16(bytes, i * 2));
            auto const at = static_cast<std::uint32_t>(fc + i * width);
            if (!in_box_) hold_boxes_anchored_at(from + i);
            add(c, runs_.at(at), at);
            bool const mark = c == kParagraphMark || c == kCellMark;
            if (mark && !held_.empty() && !in_box_ && text_.at_line_start()) {
                if (!release_boxes()) return false;
                runs_.seek(static_cast<std::uint32_t>(at + width));
            }
        }
        return true;
    }

    void hold_boxes_anchored_at(std::uint64_t cp) {
        for (; next_box_ < boxes_.size() && boxes_[next_box_].anchor <= cp; ++next_box_) {
            held_.push_back(boxes_[next_box_].story);
        }
    }

    bool release_boxes() {
        std::vector<CpRange> const boxes = std::exchange(held_, {});
        in_box_ = true;
        for (CpRange const& box : boxes) {
            if (!read(box)) return false;
            text_.end_story();
            text_.trim_blank_lines();  // a box's story may end with an empty paragraph
        }
        in_box_ = false;
        return true;
    }

    void add(char16_t c, CharProps const& props, std::uint32_t fc) {
        if (props.removed) return;
        if ((c == kCellMark || c == kParagraphMark) && !paragraphs_.empty()) {
            table_mark(c, paragraphs_.at(fc));
            return;
        }
        if (props.special && props.symbol != 0) {
            // The symbol's font decides its table; Symbol when the font
            // table does not say.
            std::string_view const font =
                props.symbol_font < fonts_.size() ? std::string_view(fonts_[props.symbol_font]) : "Symbol";
            char32_t const ch = symbol_font_char(font, props.symbol);
            if (ch != 0) text_.add_symbol(ch);
            return;
        }
        text_.add(c);
    }

    // The paragraph properties tell a cell's end from a row's, and a
    // paragraph inside a cell from one outside a table.
    void table_mark(char16_t c, ParaProps const& para) {
        if (c == kCellMark) {
            if (para.row_end) {
                text_.row_end();
            } else {
                text_.cell_end();
            }
        } else if (para.inner_row_end) {
            text_.nested_row_end();
        } else if (para.inner_cell_end) {
            text_.cell_end();
        } else if (para.in_table) {
            text_.paragraph_in_cell();
        } else if (para.drop_cap) {
            // A drop capital's paragraph belongs to the word it starts.
        } else {
            text_.add(c);
        }
    }

    std::string_view word_;
    std::vector<Piece> const& pieces_;
    DocText& text_;
    CharacterRuns runs_;
    ParagraphRuns paragraphs_;
    std::vector<std::string> fonts_;
    std::size_t work_ = 0;
    std::vector<AnchoredTextBox> boxes_;
    std::size_t next_box_ = 0;
    std::vector<CpRange> held_;  // boxes waiting for their paragraph to end
    bool in_box_ = false;
};

ExtractResult text_of(std::string_view word, std::string_view table, Fib const& fib) {
    auto const pieces = read_piece_table(table, fib.fc_clx, fib.lcb_clx);
    if (!pieces) return failure(messages::kDamagedDoc);
    std::string out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(fib.body.end, word.size())) + 16);
    DocText text(out);
    StoryReader reader(word, table, fib, *pieces, text);
    if (!reader.read_body_and_boxes(fib.body, fib.text_boxes)) return failure(messages::kDamagedDoc);
    text.finish();
    return finish_paragraphs(std::move(out));
}

ExtractResult extract_word_streams(CompoundFile const& file) {
    std::string word;
    if (file.read_stream("WordDocument", word) != CompoundFile::ReadStatus::kOk) {
        return failure(messages::kDamagedDoc);
    }
    if (!fits(word, 0, 0x20)) return failure(messages::kNotDoc);
    std::uint16_t const ident = read_u16(word, 0);
    if (ident != kWordIdent && ident != kWord6Ident) return failure(messages::kNotDoc);
    std::uint16_t const flags = read_u16(word, 0x0A);
    if ((flags & kEncryptedFlag) != 0) return failure(messages::kPasswordProtected);
    if (ident == kWord6Ident || read_u16(word, 2) < kFirstWord97Version) return read_word6(word);
    auto const fib = parse_fib_arrays(word, flags);
    if (!fib) return failure(messages::kDamagedDoc);
    std::string table;
    if (file.read_stream(fib->table1 ? "1Table" : "0Table", table) != CompoundFile::ReadStatus::kOk) {
        return failure(messages::kDamagedDoc);
    }
    return text_of(word, table, *fib);
}

}  // namespace

ExtractResult read_doc(std::string_view bytes) {
    if (is_blank(bytes)) return empty_document();
    // A .docx named .doc, or rich text Word saved under a .doc name.
    if (Reader const reader = reader_for_content(bytes); reader != nullptr && reader != read_doc) return reader(bytes);
    if (!CompoundFile::has_signature(bytes)) return failure(messages::kNotDoc);
    CompoundFile const file(bytes);
    if (!file.valid()) return failure(messages::kDamagedDoc);
    // An encrypted .docx is a compound file holding the encrypted package.
    if (file.has_stream("EncryptedPackage")) return failure(messages::kPasswordProtected);
    if (!file.has_stream("WordDocument")) return failure(messages::kNotDoc);
    return extract_word_streams(file);
}

}  // namespace cw::documents
