/*
 * Checks extract_txt on raw byte strings, with the exact UTF-8 output each must give. A
 * parameterized table covers encodings, byte-order marks, line endings and damaged bytes. Longer
 * samples exercise the legacy code-page detector. Further tests cover inputs that go to another
 * reader or are refused as not text, and blank inputs that must read as the empty text.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/linux/documents/documents.h"
#include "platform/linux/documents/messages.h"
#include "tests/documents/support/outcome.h"

namespace cw::documents {
namespace {

using namespace std::string_literals;

// The name doubles as the test-name suffix, so it must be unique and use only letters, digits and
// underscores.
struct TxtCase {
    char const* name;
    std::string bytes;
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(TxtCase const& c, std::ostream* os) { *os << c.name; }

class TxtDecoding : public testing::TestWithParam<TxtCase> {};

// ASSERT ends the case on failure, so the text comparison never runs against a refused result.
TEST_P(TxtDecoding, ProducesExpectedText) {
    ExtractResult const r = extract_txt(GetParam().bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.text, GetParam().expected);
}

// The s suffix keeps embedded NUL bytes, which the UTF-16 and UTF-32 cases need; a plain literal
// would stop at the first NUL. Adjacent literals are split wherever a hex escape would otherwise
// absorb the following letter or digit.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TxtDecoding,
    testing::Values(
        TxtCase{"plain_ascii", "Good evening.\nWelcome."s, "Good evening.\nWelcome."},
        TxtCase{"utf8_without_bom", "Caf\xC3\xA9 \xF0\x9F\x8E\xAC"s, "Caf\xC3\xA9 \xF0\x9F\x8E\xAC"},
        TxtCase{"utf8_bom_is_removed", "\xEF\xBB\xBFHello"s, "Hello"},
        TxtCase{"utf8_bom_with_bad_byte", "\xEF\xBB\xBF" "a\xFF" "b"s, "a\xEF\xBF\xBD" "b"},
        // é, then the curly quotes and euro sign only Windows-1252 has.
        TxtCase{"cp1252_fallback", "Caf\xE9 \x93quoted\x94 \x80"s, "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"},
        TxtCase{"cp1252_undefined_byte", "a\x81z"s, "a\xEF\xBF\xBDz"},
        TxtCase{"overlong_utf8_is_not_utf8", "\xC0\xAF!"s, "\xC3\x80\xC2\xAF!"},
        TxtCase{"utf32le_bom", "\xFF\xFE\x00\x00H\x00\x00\x00\x3C\xF3\x01\x00"s, "H\xF0\x9F\x8C\xBC"},
        // No mark: UTF-16 is recognised by its NUL bytes, in either order.
        TxtCase{"utf16le_without_bom", "H\x00" "e\x00" "l\x00" "l\x00" "o\x00" "\x1F\x04" "!\x00"s, "Hello\xD0\x9F!"},
        TxtCase{"utf16be_without_bom", "\x00H\x00" "e\x00y\x00\n\x00!"s, "Hey\n!"},
        // One damaged character in UTF-8 text: only it is replaced, the
        // Russian around it stays Russian.
        TxtCase{"utf8_one_bad_byte", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xFF \xD0\xBC\xD0\xB8\xD1\x80"s,
                "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xEF\xBF\xBD \xD0\xBC\xD0\xB8\xD1\x80"},
        TxtCase{"utf8_cut_inside_last_character", "Gr\xC3\xBC\xC3\x9F \xE2\x82"s, "Gr\xC3\xBC\xC3\x9F \xEF\xBF\xBD"},
        TxtCase{"cp1252_ending_in_accent_is_not_cut_utf8", "Caf\xE9"s, "Caf\xC3\xA9"},
        TxtCase{"utf16le_hebrew", "\xFF\xFE\xE9\x05\xDC\x05\xD5\x05\xDD\x05"s, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        TxtCase{"utf16be", "\xFE\xFF\x00H\x00i"s, "Hi"},
        TxtCase{"utf16le_surrogate_pair", "\xFF\xFE\x3C\xD8\xAC\xDF"s, "\xF0\x9F\x8E\xAC"},
        TxtCase{"utf16le_lone_surrogate", "\xFF\xFE\x3D\xD8" "A\x00"s, "\xEF\xBF\xBD" "A"},
        TxtCase{"utf16le_odd_trailing_byte", "\xFF\xFEO\x00K\x00!"s, "OK\xEF\xBF\xBD"},
        TxtCase{"crlf", "one\r\ntwo\r\n"s, "one\ntwo\n"},
        TxtCase{"lone_cr", "one\rtwo\r\rthree"s, "one\ntwo\n\nthree"},
        TxtCase{"utf16le_crlf", "\xFF\xFE" "a\x00\r\x00\n\x00" "b\x00"s, "a\nb"},
        TxtCase{"whitespace_kept_verbatim", "  indented\n\ttabbed  "s, "  indented\n\ttabbed  "}),
    [](testing::TestParamInfo<TxtCase> const& info) { return std::string(info.param.name); });

// Longer samples, as the code-page detector needs some text to decide.
TEST(TxtLegacyCodePages, DetectorPicksTheCodePage) {
    // "Добрый вечер. Сегодня в программе новости, погода и спорт." in
    // Windows-1251, and the same in KOI8-R.
    std::string const cp1251 =
        "\xC4\xEE\xE1\xF0\xFB\xE9 \xE2\xE5\xF7\xE5\xF0. \xD1\xE5\xE3\xEE\xE4\xED\xFF \xE2 "
        "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5 \xED\xEE\xE2\xEE\xF1\xF2\xE8, \xEF\xEE\xE3\xEE\xE4\xE0 "
        "\xE8 \xF1\xEF\xEE\xF0\xF2.\n"s;
    // The expected output is the same sentence in UTF-8, repeated as often as the input is.
    std::string const russian =
        "\xD0\x94\xD0\xBE\xD0\xB1\xD1\x80\xD1\x8B\xD0\xB9 \xD0\xB2\xD0\xB5\xD1\x87\xD0\xB5\xD1\x80. "
        "\xD0\xA1\xD0\xB5\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xBD\xD1\x8F \xD0\xB2 "
        "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB5 "
        "\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8, \xD0\xBF\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xB0 "
        "\xD0\xB8 \xD1\x81\xD0\xBF\xD0\xBE\xD1\x80\xD1\x82.\n"s;
    // The western sample is in Windows-1252, and western_utf8 is its expected UTF-8 form.
    std::string const western = "Gr\xFC\xDF" "e aus K\xF6ln. Der n\xE4" "chste Beitrag: \x84" "Fu\xDF" "ball\x93 und Wetter.\n"s;
    std::string const western_utf8 =
        "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln. Der n\xC3\xA4" "chste Beitrag: \xE2\x80\x9E" "Fu\xC3\x9F" "ball\xE2\x80\x9C und Wetter.\n"s;
    // The inputs are repeated, three and two times, to give the detector enough text to decide.
    struct Case {
        char const* name;
        std::string bytes;
        std::string expected;
    } const cases[] = {
        {"windows-1251", cp1251 + cp1251 + cp1251, russian + russian + russian},
        {"windows-1252", western + western, western_utf8 + western_utf8},
    };
    // ASSERT inside the loop stops the whole test at the first refused sample.
    for (auto const& c : cases) {
        ExtractResult const r = extract_txt(c.bytes);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.text, c.expected) << c.name;
    }
}

// An RTF header is handed to the RTF reader rather than decoded as text. The three binary inputs
// must all be refused with kNotText; one NUL inside 8-bit text does not trigger the NUL-based
// UTF-16 detection.
TEST(TxtBinary, IsReadByItsOwnReaderOrRefused) {
    EXPECT_EQ(extract_txt("{\\rtf1 Rich}"s).text, "Rich\n");
    for (std::string const& bytes : {"\x7F" "ELF\x02\x01\x01\x00\x00\x00\x00\x00"s,
                                     "text then a NUL\x00 and more"s,
                                     "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR"s}) {
        ExtractResult const r = extract_txt(bytes);
        EXPECT_FALSE(r.ok) << testing::PrintToString(bytes);
        EXPECT_EQ(r.error, messages::kNotText);
    }
}

// Each blank form must succeed with empty text rather than be refused: no bytes, ASCII whitespace,
// a lone byte-order mark, UTF-16 whitespace, and Unicode spaces. The printed bytes label any
// failure.
TEST(TxtBlank, EmptyAndWhitespaceOnlyReadAsTheEmptyText) {
    for (std::string const& bytes :
         {""s, "   \r\n\t\n"s, "\xEF\xBB\xBF"s, "\xFF\xFE"s, "\xFF\xFE \x00\n\x00"s,
          "\xC2\xA0\xE2\x80\x83\n"s /* no-break and em spaces */}) {
        testkit::expect_outcome(extract_txt(bytes), testkit::kReadsEmpty, testing::PrintToString(bytes));
    }
}

}  // namespace
}  // namespace cw::documents
