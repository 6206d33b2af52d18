// Real documents written by other people's software. They are not part of
// the project: the tests skip when the folder is absent.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <ostream>
#include <string>

#include "platform/linux/documents/documents.h"
#include "platform/linux/documents/messages.h"
#include "tests/documents/support/outcome.h"
#include "tests/documents/support/normalise.h"
#include "tests/documents/support/paths.h"

namespace cw::documents {
namespace {

using testkit::collapse_whitespace;
using testkit::corpus_dir;

// True only for these four extensions; the match is case-sensitive, so a file ending in ".DOCX" is
// not counted.
bool is_document(std::filesystem::path const& p) {
    static std::set<std::string> const kExtensions = {".txt", ".rtf", ".docx", ".doc"};
    return kExtensions.contains(p.extension().string());
}

// Gives back the error itself when it is one of the known refusal messages, otherwise a fixed
// marker. An EXPECT_EQ against the original error then prints the unexpected message beside the
// marker. Both sets are static, so the returned references stay valid.
std::string const& known_refusal(std::string const& error) {
    static std::set<std::string> const kMessages = {
        messages::kPasswordProtected, messages::kTooLarge,    messages::kNotRtf,
        messages::kNotDocx,     messages::kDamagedDocx,       messages::kNotWordDocx, messages::kNotDoc,
        messages::kDamagedDoc,  messages::kEarlyWordFormat, messages::kNotText,
        messages::kOutOfMemory, messages::kUnreadable,
    };
    static std::string const kUnknown = "<not one of the known refusals>";
    auto const found = kMessages.find(error);
    return found == kMessages.end() ? kUnknown : *found;
}

// Every document in the corpus folder must either succeed with an empty error or fail with a known
// refusal and no text. More than 20 files must be seen, so a nearly empty folder fails instead of
// passing with nothing checked.
TEST(Corpus, EveryFileGivesTextOrAClearRefusal) {
    auto const dir = corpus_dir();
    if (!dir) GTEST_SKIP() << "sample documents not present";
    int seen = 0;
    for (auto const& entry : std::filesystem::directory_iterator(*dir)) {
        if (!is_document(entry.path())) continue;
        ++seen;
        ExtractResult const r = extract_file(entry.path().string());
        // Names the file in any failure message raised below for this entry.
        SCOPED_TRACE(entry.path().filename().string());
        if (r.ok) {
            EXPECT_TRUE(r.error.empty());
        } else {
            EXPECT_EQ(known_refusal(r.error), r.error);
            EXPECT_TRUE(r.text.empty());
        }
    }
    EXPECT_GT(seen, 20);
}

// One sample file and the outcome reading it must give.
struct Expectation {
    char const* file;
    char const* error;             // nullptr when text is expected
    std::string contains = {};     // whitespace-collapsed
    std::string absent = {};       // must not appear
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(Expectation const& c, std::ostream* os) { *os << c.file; }

class CorpusFile : public testing::TestWithParam<Expectation> {};

// An expected error is checked by expect_outcome, and the test stops there. Otherwise extraction
// must succeed, the collapsed text must contain `contains`, and a non-empty `absent` must not
// occur in it.
TEST_P(CorpusFile, MatchesWhatAReaderSees) {
    auto const dir = corpus_dir();
    if (!dir) GTEST_SKIP() << "sample documents not present";
    Expectation const& e = GetParam();
    ExtractResult const r = extract_file((*dir / e.file).string());
    if (e.error != nullptr) {
        testkit::expect_outcome(r, e.error, e.file);
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    std::string const text = collapse_whitespace(r.text);
    // An empty `contains` is found at position 0, so this check passes for any text.
    EXPECT_NE(text.find(e.contains), std::string::npos) << text;
    if (!e.absent.empty()) {
        EXPECT_EQ(text.find(e.absent), std::string::npos) << text;
    }
}

// kReadsEmpty marks files expected to give no text. The fourth field names text that must not show
// up in the result, such as "<html" for the external entity or instruction words like "HYPERLINK"
// and "FORMCHECKBOX".
INSTANTIATE_TEST_SUITE_P(
    Samples, CorpusFile,
    testing::Values(
        Expectation{"bug53475-password-is-pass.docx", messages::kPasswordProtected},
        Expectation{"password_password_cryptoapi.doc", messages::kPasswordProtected},
        Expectation{"Word6.doc", nullptr, "The quick brown fox jumps over the lazy dog"},
        Expectation{"truncated62886.docx", messages::kDamagedDocx},
        Expectation{"clusterfuzz-testcase-minimized-POIXWPFFuzzer-5313273089884160.docx", messages::kDamagedDocx},
        Expectation{"clusterfuzz-testcase-minimized-POIHWPFFuzzer-5418937293340672.doc", messages::kDamagedDoc},
        Expectation{"empty.doc", testkit::kReadsEmpty},
        Expectation{"zero-length.docx", testkit::kReadsEmpty},
        Expectation{"Headers.docx", testkit::kReadsEmpty},  // its only text is in the page header
        Expectation{"ExternalEntityInText.docx", nullptr, "Here should not be the POI web site: \"&testent;\"", "<html"},
        Expectation{"delins.docx", nullptr, "Tika can be: A Nepalese name for Tilaka", "Maang Tika"},
        Expectation{"bug56075-changeTracking_on.docx", nullptr, "Change Tracking ON"},
        Expectation{"HeaderFooterUnicode.docx", nullptr, "GBP - \xC2\xA3 EUR - \xE2\x82\xAC", "simple header"},
        Expectation{"FldSimple.docx", nullptr, "FldSimple.docx"},
        Expectation{"WithTabs.docx", nullptr, "a b"},
        Expectation{"footnotes.docx", nullptr, "Eto ochen prostoy text so snoskoy"},
        Expectation{"checkboxes.docx", nullptr, "Test a checkbox within a textbox: -> In Table:", "FORMCHECKBOX"},
        Expectation{"smarttag-snippet.docx", nullptr, "Alice's Adventures in Wonderland Lewis Carroll"},
        Expectation{"Numbering.docx", nullptr, "Level 1 Level 2 Level 3 Level 4"},
        Expectation{"simple.doc", nullptr, "This is a simple file created with Word 97-SR2."},
        Expectation{"simple-table.doc", nullptr, "Cell 1,1 Cell 1,2 Cell 1,3 Cell 2,1"},
        Expectation{"hyperlink.doc", nullptr, "Before text; Hyperlink text; after text", "HYPERLINK"},
        Expectation{"footnote.doc", nullptr, "Test text", "TestFootnote"},
        Expectation{"page-break.doc", nullptr, "Line 1 Line 2"},
        Expectation{"innertable.doc", nullptr, "A B C D E 1 2 3 4 F G H I J"},
        Expectation{"table-merges.doc", nullptr, "A B C D E F G H I J K"},
        Expectation{"capitalized.doc", nullptr, "The following word is: capitalized."}),
    [](testing::TestParamInfo<Expectation> const& info) {
        // gtest names allow only letters, digits and underscores, so every other character becomes
        // '_': "Word6.doc" becomes "Word6_doc".
        std::string name = info.param.file;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// The sample's expected text starts with its document properties, then a
// blank gap, then the body.
TEST(Corpus, SampleDocMatchesItsExpectedText) {
    auto const dir = corpus_dir();
    if (!dir) GTEST_SKIP() << "sample documents not present";
    std::string const expected_file = testkit::read_file(*dir / "SampleDoc.txt");
    // Position of the first blank line; the body compared below starts there.
    std::size_t const gap = expected_file.find("\n\n");
    ASSERT_NE(gap, std::string::npos);
    ExtractResult const r = extract_file((*dir / "SampleDoc.docx").string());
    ASSERT_TRUE(r.ok) << r.error;
    // The compared expected text begins with the "\n\n" itself, which whitespace collapsing
    // reduces, so it does not affect the comparison.
    EXPECT_EQ(collapse_whitespace(r.text), collapse_whitespace(expected_file.substr(gap)));
}

}  // namespace
}  // namespace cw::documents
