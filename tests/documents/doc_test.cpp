/*
 * Tests the legacy Word (.doc) reader by building compound files in memory with the testkit
 * writers and checking extract_doc's text or refusal. Parameterised DocCase suites pair a list of
 * text pieces, compressed single-byte or UTF-16, with WordOptions. The options change the table
 * stream, property block, body length, character and paragraph property runs, fonts and text
 * boxes, and each case's name becomes its test name. Separate tests cover the output size ceiling,
 * hand-built Word 6/95 streams, streams large enough to need extra allocation-table sectors,
 * refusals of protected or foreign files, and damage to the piece table inside a sound compound
 * file.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/documents/documents.h"
#include "platform/linux/documents/messages.h"
#include "tests/documents/support/outcome.h"
#include "tests/documents/support/cfb_writer.h"
#include "tests/documents/support/docx_writer.h"

namespace cw::documents {
namespace {

using testkit::compressed_piece;
using testkit::make_word_document;
using testkit::unicode_piece;
using testkit::WordOptions;
using testkit::WordPiece;

// One case: the pieces in document order, the exact UTF-8 text expected, and options left at their
// defaults unless given.
struct DocCase {
    char const* name;
    std::vector<WordPiece> pieces;
    std::string expected;
    WordOptions options = {};
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(DocCase const& c, std::ostream* os) { *os << c.name; }

class DocText : public testing::TestWithParam<DocCase> {};

TEST_P(DocText, ProducesExpectedText) {
    // Builds the whole .doc in memory and reads it back; any refusal fails the case, and its error
    // is printed.
    ExtractResult const r = extract_doc(make_word_document(GetParam().pieces, GetParam().options).bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.text, GetParam().expected);
}

// Uses the case's own name as the gtest name, so names must stay unique and limited to letters,
// digits and underscores.
std::string case_name(testing::TestParamInfo<DocCase> const& info) { return info.param.name; }

// Clears table1 so the document is built with its tables in the other table stream; the
// table_zero_stream case reads from there.
WordOptions table0() {
    WordOptions o;
    o.table1 = false;
    return o;
}

WordOptions without_property_block() {
    WordOptions o;
    o.property_block = false;
    return o;
}

// Sets the body length in characters. Text past it is left out, as the footnotes case shows:
// body_of(5) keeps only "Body\r". A length beyond the pieces still gives just the text there is.
WordOptions body_of(std::uint32_t length) {
    WordOptions o;
    o.body_length = length;
    return o;
}

// Compressed pieces are read as cp1252, so 0x93 and 0x94 become curly quotes, 0x80 the euro sign
// and 0xE9 é. Unicode pieces are UTF-16, and a surrogate pair split across two pieces still joins
// into one four-byte UTF-8 character. Each paragraph mark "\r" becomes "\n".
INSTANTIATE_TEST_SUITE_P(
    Pieces, DocText,
    testing::Values(
        DocCase{"compressed", {compressed_piece("Hello\r")}, "Hello\n"},
        DocCase{"compressed_is_cp1252", {compressed_piece("\x93quoted\x94 \x80 caf\xE9\r")},
                "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC caf\xC3\xA9\n"},
        DocCase{"unicode", {unicode_piece(u"Gr\u00FC\u00DFe \U0001F3AC\r")}, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xAC\n"},
        DocCase{"right_to_left", {unicode_piece(u"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627\r")},
                "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\n"},
        DocCase{"mixed_pieces", {compressed_piece("Caf\xE9 "), unicode_piece(u"\u05E9\u05DC\u05D5\u05DD"), compressed_piece("!\r")},
                "Caf\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D!\n"},
        DocCase{"surrogates_split_across_pieces", {unicode_piece(u"\xD83C"), unicode_piece(u"\xDFAC\r")}, "\xF0\x9F\x8E\xAC\n"},
        DocCase{"table_zero_stream", {compressed_piece("From 0Table\r")}, "From 0Table\n", table0()},
        DocCase{"no_property_block", {compressed_piece("Plain\r")}, "Plain\n", without_property_block()},
        DocCase{"footnotes_after_body_left_out", {compressed_piece("Body\rA footnote\r")}, "Body\n", body_of(5)},
        DocCase{"body_longer_than_pieces", {compressed_piece("Short\r")}, "Short\n", body_of(1000)}),
    case_name);

// From breaks_and_controls, 0x0B, 0x0C and 0x0E become newlines, a tab stays, 0x1E becomes '-',
// and 0x1F, 0x01, 0x08 and 0x02 are dropped. In fields, 0x13 opens, 0x14 separates and 0x15
// closes. Only the result is shown, fields nested in an instruction vanish, fields nested in a
// result show theirs, and stray 0x14 or 0x15 marks are dropped. A cell mark 0x07 becomes a tab,
// but a row's last cell mark followed by its row mark gives one newline.
INSTANTIATE_TEST_SUITE_P(
    Characters, DocText,
    testing::Values(
        DocCase{"breaks_and_controls",
                {compressed_piece("a\x0B" "b\x0C" "c\x0E" "d\x09" "e\x1E" "f\x1F" "g\x01" "h\x08" "i\x02" "j\r")},
                "a\nb\nc\nd\te-fghij\n"},
        DocCase{"field_result_kept", {compressed_piece("See \x13 HYPERLINK \"http://x\" \x14the site\x15.\r")},
                "See the site.\n"},
        DocCase{"nested_field_in_instruction",
                {compressed_piece("\x13IF \x13MERGEFIELD a\x14inner\x15 = 1 \x14outer\x15\r")}, "outer\n"},
        DocCase{"nested_field_in_result", {compressed_piece("\x13REF a\x14[\x13PAGE\x14" "7\x15]\x15\r")}, "[7]\n"},
        DocCase{"field_without_result", {compressed_piece("Page \x13PAGE\x15 end\r")}, "Page  end\n"},
        DocCase{"stray_field_marks", {compressed_piece("a\x15" "b\x14" "c\r")}, "abc\n"},
        DocCase{"table_cells_and_rows", {compressed_piece("A1\x07" "B1\x07\x07" "A2\x07" "B2\x07\x07" "After\r")},
                "A1\tB1\nA2\tB2\nAfter\n"}),
    case_name);

// Each run here is a start and end character position plus the modifier bytes that apply between
// them. text_box_length is how many characters after the body belong to text boxes.
WordOptions with_runs(std::vector<testkit::CharRun> runs, std::uint32_t text_box_length = 0) {
    WordOptions o;
    o.char_runs = std::move(runs);
    o.text_box_length = text_box_length;
    return o;
}

// Character property modifiers: deleted (0x0800), inserted (0x0801), hidden
// (0x083C), special (0x0855) and symbol (0x6A09, font then character).
std::string const kDeleted("\x00\x08\x01", 3);
// Each modifier is its two-byte code, low byte first, followed by an operand byte of 1.
std::string const kInserted("\x01\x08\x01", 3);
std::string const kHidden("\x3C\x08\x01", 3);
// A special modifier followed by a symbol modifier for font 0 and the given character, low byte
// first; symbol(0xF061) ends with 0x61 then 0xF0.
std::string symbol(char16_t code) {
    std::string s("\x55\x08\x01\x09\x6A\x00\x00", 7);
    s.push_back(static_cast<char>(code & 0xFF));
    s.push_back(static_cast<char>(code >> 8));
    return s;
}

// Paragraph property modifiers: in table (0x2416) and row end (0x2417).
std::string const kInTable("\x16\x24\x01", 3);
// A row end carries the in-table modifier too, since a row-end paragraph is also inside the table.
std::string const kRowEnd = kInTable + std::string("\x17\x24\x01", 3);

// Paragraph property runs, in the same start, end and bytes form as the character runs.
WordOptions with_paragraphs(std::vector<testkit::CharRun> runs) {
    WordOptions o;
    o.paragraph_runs = std::move(runs);
    return o;
}

// Font 1 is Wingdings: its 0xFC is a tick.
WordOptions wingdings_symbol() {
    // The same shape as symbol() but with font 1 and character 0xF0FC, so the reader has to look
    // the font up in the table set below. Only the first character carries it.
    std::string run("\x55\x08\x01\x09\x6A\x01\x00\xFC\xF0", 9);
    WordOptions o = with_runs({{0, 1, run}, {1, 4, ""}});
    o.fonts = {"Times New Roman", "Wingdings"};
    return o;
}

// Seventeen characters of box text follow the body. The first number of each anchor is the body
// position of a 0x08 drawn-object character: 0 and 18 in text_boxes_follow_their_paragraph.
WordOptions anchored_boxes() {
    WordOptions o;
    o.text_box_length = 17;
    o.text_box_anchors = {{0, 8}, {18, 9}};
    return o;
}

// The cases check that deleted runs, including a deleted paragraph mark, and hidden runs are
// dropped and that symbol runs replace the stored '(' characters. They also check that paragraph
// properties separate cell ends from row ends, that a drop-cap paragraph's letter joins the next
// paragraph, and that box text follows its anchor's paragraph, or the body when there are no
// anchors.
INSTANTIATE_TEST_SUITE_P(
    Properties, DocText,
    testing::Values(
        // Word shows the final text: insertions in, deletions out.
        DocCase{"tracked_changes", {compressed_piece("Keep gone new\r")}, "Keep new\n",
                with_runs({{0, 5, ""}, {5, 10, kDeleted}, {10, 14, kInserted}})},
        DocCase{"deleted_paragraph_mark_joins", {compressed_piece("One\rTwo\r")}, "OneTwo\n",
                with_runs({{0, 3, ""}, {3, 4, kDeleted}, {4, 8, ""}})},
        DocCase{"hidden_text", {unicode_piece(u"Say this secret\r")}, "Say this\n",
                with_runs({{0, 8, ""}, {8, 15, kHidden}, {15, 16, ""}})},
        DocCase{"symbol_font_character", {compressed_piece("a(b(c\r")}, "a\xCE\xB1" "b\xE2\x86\x92" "c\n",
                with_runs({{0, 1, ""}, {1, 2, symbol(0xF061)}, {2, 3, ""}, {3, 4, symbol(0x00AE)}, {4, 6, ""}})},
        // The paragraph properties tell cell ends (in table) from row ends
        // (in table, row end), so an empty cell is not taken for a row's end.
        DocCase{"table_with_empty_cell_and_two_paragraph_cell", {compressed_piece("A\x07\x07" "C\rmore\x07\x07" "After\r")},
                "A\t\tC more\nAfter\n", with_paragraphs({{0, 2, kInTable}, {2, 3, kInTable}, {3, 5, kInTable},
                                                            {5, 10, kInTable}, {10, 11, kRowEnd}, {11, 17, ""}})},
        DocCase{"symbol_font_from_the_font_table", {compressed_piece("(ok\r")}, "\xE2\x9C\x94ok\n", wingdings_symbol()},
        DocCase{"drop_cap_joins_its_word", {compressed_piece("O\rnce upon a time\r")}, "Once upon a time\n",
                with_paragraphs({{0, 2, std::string("\x2C\x44\x01\x00", 4)}, {2, 18, ""}})},
        // Each box follows the paragraph of its anchor (the drawn-object
        // character), told by the shape and text-box tables.
        DocCase{"text_boxes_follow_their_paragraph", {compressed_piece("\x08" "First para\rSecond\x08\rBox one\rBox two\r\r")},
                "First para\nBox one\nSecond\nBox two\n", anchored_boxes()},
        DocCase{"text_boxes_follow_the_body", {compressed_piece("Body\rIn a box\r\r")}, "Body\nIn a box\n",
                with_runs({}, 10)}),
    case_name);

// The refusal must be kTooLarge, not a damaged-file error or an out-of-memory failure.
TEST(DocLimits, PiecesRepeatingTheSameTextAreStoppedAtTheCeiling) {
    // 4 KiB of text listed 20,000 times would expand to 80 MiB.
    WordOptions repeated;
    repeated.piece_repeats = 20000;
    // 4,095 letters plus "\r" make a 4,096-character piece, so 20,000 repeats come to 80 MiB.
    std::string const words(4095, 'x');
    ExtractResult r = extract_doc(make_word_document({compressed_piece(words + "\r")}, repeated).bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, messages::kTooLarge);
    // The same, all inside a field instruction: nothing is shown, the work
    // is still bounded.
    repeated.piece_repeats = 40000;
    // The field is opened and never closed, so every repeat sits in an instruction that shows
    // nothing; 40,000 repeats of 4,096 characters must still be refused.
    r = extract_doc(make_word_document({compressed_piece("\x13" + words)}, repeated).bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, messages::kTooLarge);
}

// A Word 6 or Word 95 WordDocument stream: the FIB at fixed offsets, the
// text from offset 0x200, and for a fast-saved (complex) file a piece
// table after the text.
std::string word6_stream(std::string const& text, std::uint16_t language, bool complex) {
    // A zeroed 0x200-byte header. put16 and put32 write little-endian values at the offsets below,
    // and the text starts right after the header.
    std::string w(0x200, '\0');
    auto put16 = [&](std::size_t at, std::uint16_t v) { w[at] = static_cast<char>(v & 0xFF); w[at + 1] = static_cast<char>(v >> 8); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, static_cast<std::uint16_t>(v >> 16)); };
    put16(0x00, 0xA5DC);
    put16(0x02, 0x65);
    put16(0x06, language);
    put16(0x0A, complex ? 0x0004 : 0);
    put32(0x18, 0x200);
    put32(0x34, static_cast<std::uint32_t>(text.size()));
    w += text;
    if (complex) {
        // Two pieces, stored in the opposite order to the text.
        std::size_t const half = text.size() / 2;
        std::string stored = text.substr(half) + text.substr(0, half);
        w.replace(0x200, text.size(), stored);
        auto const clx_at = static_cast<std::uint32_t>(w.size());
        // Block type 2, then a size of 28: three character positions (0, half, length) and two
        // 8-byte piece descriptors.
        std::string clx("\x02", 1);
        auto append32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) clx.push_back(static_cast<char>(v >> (8 * i))); };
        append32(4 * 3 + 8 * 2);
        append32(0);
        append32(static_cast<std::uint32_t>(half));
        append32(static_cast<std::uint32_t>(text.size()));
        // Each descriptor is two zero bytes, a four-byte file offset and two zero bytes. The first
        // piece points past the stored second half, at 0x200 + length − half, and the second piece
        // points at 0x200.
        for (std::uint32_t fc : {static_cast<std::uint32_t>(0x200 + text.size() - half), 0x200u}) {
            clx += std::string(2, '\0');
            append32(fc);
            clx += std::string(2, '\0');
        }
        w += clx;
        // Records where the piece block starts and how long it is, at header offsets 0x160 and
        // 0x164.
        put32(0x160, clx_at);
        put32(0x164, static_cast<std::uint32_t>(clx.size()));
    }
    return w;
}

// The language code chooses the code page for the single-byte text in the western and russian
// cases. The fast-saved case must come out in character order, not stored order, and the
// fields-and-cells case checks field results and cell marks.
TEST(DocWord6, ReadsTextInTheLanguagesCodePage) {
    struct Case {
        char const* what;
        std::string text;
        std::uint16_t language;
        bool complex;
        std::string expected;
    } const cases[] = {
        {"western", "Caf\xE9 \x93news\x94\r", 0x0409, false, "Caf\xC3\xA9 \xE2\x80\x9Cnews\xE2\x80\x9D\n"},
        {"russian", "\xCF\xF0\xE8\xE2\xE5\xF2\r", 0x0419, false, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"},
        {"fast-saved", "First half, second half.\r", 0x0409, true, "First half, second half.\n"},
        {"fields and cells", "\x13 PAGE \x14" "7\x15 A\x07" "B\x07\x07\r", 0x0409, false, "7 A\tB\n"},
    };
    for (auto const& c : cases) {
        // A compound file with only a WordDocument stream; these older files carry no separate
        // table stream.
        std::string const file = testkit::make_compound_file({{"WordDocument", word6_stream(c.text, c.language, c.complex)}}).bytes;
        ExtractResult const r = extract_doc(file);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.text, c.expected) << c.what;
    }
}

// Each "\r" becomes a single "\n", so a correct read has exactly the input's length, and the size
// check catches any dropped or repeated sector.
TEST(DocLarge, StreamsBeyondTheMiniStreamAndHeaderFatList) {
    // 5 KiB sits in ordinary sectors; 8 MiB needs more allocation-table
    // sectors than the header lists, so the extra list sectors are read.
    for (std::size_t const size : {std::size_t{5000}, std::size_t{8u << 20}}) {
        std::string text;
        while (text.size() < size) text += "The quick brown fox jumps over the lazy dog.\r";
        ExtractResult const r = extract_doc(make_word_document({compressed_piece(text)}).bytes);
        ASSERT_TRUE(r.ok) << size << ": " << r.error;
        EXPECT_EQ(r.text.size(), text.size()) << size;
        EXPECT_EQ(r.text.substr(0, 45), "The quick brown fox jumps over the lazy dog.\n");
    }
}

TEST(DocRefusals, ProtectedOldAndForeignFiles) {
    // Applies one change to the options of an otherwise plain one-paragraph document, so each case
    // differs from a readable file in one way.
    auto const with = [](auto change) {
        WordOptions o;
        change(o);
        return make_word_document({compressed_piece("Text\r")}, o).bytes;
    };
    struct Case {
        char const* what;
        std::string bytes;
        char const* error;
    } const cases[] = {
        {"empty file", "", testkit::kReadsEmpty},
        {"not a compound file", "Just some text that is not a Word file", messages::kNotDoc},
        {"encrypted", with([](WordOptions& o) { o.encrypted = true; }), messages::kPasswordProtected},
        {"unknown signature", with([](WordOptions& o) { o.ident = 0x1234; }), messages::kNotDoc},
        {"compound file without a Word stream", testkit::make_compound_file({{"Workbook", "cells"}}).bytes,
         messages::kNotDoc},
        {"encrypted .docx with a .doc name",
         testkit::make_compound_file({{"EncryptionInfo", "x"}, {"EncryptedPackage", "y"}}).bytes,
         messages::kPasswordProtected},
        {"no text", make_word_document({compressed_piece("\r\r\x07\x07")}).bytes, testkit::kReadsEmpty},
    };
    // A file that is empty, or that holds only paragraph and cell marks, reads as empty. An
    // encryption stream pair, with or without a Word stream, is a password refusal, and every
    // other foreign or unrecognised file is kNotDoc.
    for (auto const& c : cases) {
        testkit::expect_outcome(extract_doc(c.bytes), c.error, c.what);
    }
}

// .docx bytes handed to the .doc reader are still read as .docx.
TEST(DocRefusals, DocxContentWithDocNameIsRead) {
    ExtractResult const r = extract_doc(testkit::docx_from_paragraphs({"Saved as .docx"}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.text, "Saved as .docx\n");
}

// Damage to the Word structures inside an otherwise sound compound file.
class DocDamage : public testing::Test {
protected:
    static std::string rebuilt(std::vector<testkit::CfbStream> streams) {
        return testkit::make_compound_file(streams).bytes;
    }
    static std::vector<testkit::CfbStream> streams() {
        return testkit::word_streams({compressed_piece("Some text\r")});
    }
    // Returns a reference so a case can edit the named stream in place before rebuilding; an
    // unknown name throws.
    static testkit::CfbStream& stream(std::vector<testkit::CfbStream>& all, std::string const& name) {
        for (auto& s : all) {
            if (s.name == name) return s;
        }
        throw std::runtime_error("no stream " + name);
    }
    // Only the exact damaged-file message passes; any other refusal, or a successful read, fails
    // the case.
    static void expect_damaged(std::vector<testkit::CfbStream> const& s, char const* what) {
        ExtractResult const r = extract_doc(rebuilt(s));
        EXPECT_FALSE(r.ok) << what;
        EXPECT_EQ(r.error, messages::kDamagedDoc) << what;
    }
    // The real piece table sits at the start of 1Table, after a 6-byte
    // property block: type 2, size, then character positions and pieces.
    static constexpr std::size_t kPlc = 6 + 5;
};

// Each block starts from fresh, readable streams and damages one thing.
TEST_F(DocDamage, PieceTableProblems) {
    {
        auto s = streams();
        // 0x100 bytes is shorter than the FIB, so its fields cannot all be read.
        stream(s, "WordDocument").data.resize(0x100);
        expect_damaged(s, "FIB cut short");
    }
    {
        auto s = streams();
        // Eight bytes keep the six-byte property block and only part of the piece block's header.
        stream(s, "1Table").data.resize(8);
        expect_damaged(s, "piece table past the end of the table stream");
    }
    {
        auto s = streams();
        std::erase_if(s, [](auto const& x) { return x.name == "1Table"; });
        expect_damaged(s, "table stream missing");
    }
    {
        auto s = streams();
        // Byte 0 is the first block's type.
        stream(s, "1Table").data[0] = '\x07';
        expect_damaged(s, "unknown block type");
    }
    {
        auto s = streams();
        stream(s, "1Table").data[2] = '\xFF';  // property block size becomes negative
        expect_damaged(s, "negative property block");
    }
    {
        auto s = streams();
        stream(s, "1Table").data[7] = '\x05';  // piece table size no longer 4 + 12n
        expect_damaged(s, "piece table size");
    }
    {
        auto s = streams();
        auto& t = stream(s, "1Table").data;
        t[kPlc] = '\x50';  // first position past the last
        expect_damaged(s, "positions out of order");
    }
    {
        auto s = streams();
        auto& t = stream(s, "1Table").data;
        // kPlc + 8 passes the one piece's two four-byte positions and + 2 the descriptor's leading
        // bytes, so + 3 is the top byte of the text offset, and 0x3F puts it far past the stream.
        t[kPlc + 8 + 2 + 3] = '\x3F';  // text offset far past the stream
        expect_damaged(s, "text past the end of WordDocument");
    }
}

}  // namespace
}  // namespace cw::documents
