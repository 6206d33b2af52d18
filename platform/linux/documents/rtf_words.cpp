/*
 * Builds the table that tells the RTF reader what each control word does, turns a font's charset
 * number into a code page, picks the code page that applies to a font, and judges whether input
 * looks like RTF. control_words builds its map on the first call and returns that same map
 * afterwards. Fonts is filled while the font table is read: define names the font, and the
 * set_charset and set_code_page calls after it apply to that font.
 */
#include "platform/linux/documents/rtf_words.h"

#include <utility>

#include "platform/linux/documents/codepage.h"

namespace cw::documents::rtf {
namespace {

void add_skipped_destinations(ControlWordTable& table) {
    // Tables and metadata, page furniture (headers, footers, footnotes,
    // comments), pictures and embedded data, field instructions, bookmark and
    // index entry names, list numbers (which .docx and .doc do not show
    // either), the plain-text copy of nested tables for old readers, and a
    // shape's picture for old readers and its property list.
    static constexpr std::string_view kWords[] = {
        "colortbl", "stylesheet", "info", "revtbl", "listtable",
        "listoverridetable", "rsidtbl", "filetbl", "generator", "xmlnstbl", "pgdsctbl",
        "latentstyles", "themedata", "colorschememapping", "datastore", "docvar",
        "userprops", "private", "template", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "ftnsep", "ftnsepc",
        "ftncn", "aftnsep", "aftnsepc", "aftncn", "annotation", "atnid", "atnauthor",
        "atndate", "atnref", "atnparent", "pict", "nonshppict", "objdata", "objclass",
        "fldinst", "datafield", "bkmkstart", "bkmkend", "xe", "tc", "txe", "listtext",
        "pntext", "pntxta", "pntxtb", "nonesttables", "shprslt", "sp", "sn", "sv",
        "panose", "falt", "fontemb", "fontfile",
    };
    // emplace never overwrites, so a word that appears in two lists keeps the action from the list
    // added first; the call order in control_words decides which one wins.
    for (auto const word : kWords) table.emplace(word, ControlWord{Action::kSkipGroup});
}

void add_characters(ControlWordTable& table) {
    static constexpr std::pair<std::string_view, char32_t> kChars[] = {
        {"tab", U'\t'},         {"emdash", 0x2014},    {"endash", 0x2013},
        {"emspace", 0x2003},    {"enspace", 0x2002},   {"qmspace", 0x2005},
        {"bullet", 0x2022},     {"lquote", 0x2018},    {"rquote", 0x2019},
        {"ldblquote", 0x201C},  {"rdblquote", 0x201D}, {"zwj", 0x200D},
        {"zwnj", 0x200C},       {"ltrmark", 0x200E},   {"rtlmark", 0x200F},
    };
    // Each word maps to kChar with its character, which apply_known emits as it stands when the
    // text is visible.
    for (auto const& [word, ch] : kChars) table.emplace(word, ControlWord{Action::kChar, ch});
}

}  // namespace

ControlWordTable const& control_words() {
    // A function-local static is initialised only once, even when several threads make the first
    // call at the same time.
    static ControlWordTable const table = [] {
        ControlWordTable t;
        add_skipped_destinations(t);
        add_characters(t);
        // Page, section and column ends break the text like a paragraph end, including the
        // table-cell and drop-capital rules.
        for (auto const word : {"par", "page", "sect", "column"}) t.emplace(word, ControlWord{Action::kParagraph});
        static constexpr std::pair<std::string_view, Action> kActions[] = {
            {"line", Action::kLine},          {"cell", Action::kCell},
            {"nestcell", Action::kCell},      {"row", Action::kRow},
            {"nestrow", Action::kNestedRow},  {"intbl", Action::kInTable},
            {"dropcapli", Action::kDropCap},
            {"pard", Action::kParagraphDefaults},
            {"u", Action::kUnicode},          {"uc", Action::kFallbackCount},
            {"bin", Action::kBinary},         {"v", Action::kHidden},
            {"deleted", Action::kDeleted},    {"plain", Action::kPlain},
            {"upr", Action::kUnicodeAlternate}, {"ud", Action::kUnicodeVersion},
            {"fonttbl", Action::kFontTable},  {"f", Action::kFont},
            {"fcharset", Action::kCharset},   {"cpg", Action::kFontCodePage},
            {"ansicpg", Action::kDocumentCodePage}, {"mac", Action::kMac},
            {"pc", Action::kPc},              {"pca", Action::kPca},
            {"deff", Action::kDefaultFont},   {"shp", Action::kKeepGroup},
            {"shpinst", Action::kKeepGroup},  {"shptxt", Action::kShapeText},
            {"nesttableprops", Action::kKeepGroup},
        };
        for (auto const& [word, action] : kActions) t.emplace(word, ControlWord{action});
        return t;
    }();
    return table;
}

// Any charset not listed returns 0, so Fonts::code_page falls back to the document's code page.
// For example, a font with \fcharset204 and no usable \cpg has its 8-bit bytes read as 1251.
int charset_code_page(int charset) {
    switch (charset) {
        // -1 equals kSymbolCodePage, so eight_bit looks bytes up in the Symbol table instead of
        // converting them through iconv.
        case 2: return -1;  // Symbol
        case 77: return 10000;
        case 128: return 932;
        case 129: return 949;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 255: return 437;
        default: return 0;
    }
}

void Fonts::set_document_code_page(int code_page) {
    // A code page that iconv has no name for is ignored, and the previous document page stays in
    // force (1252 at first).
    if (iconv_name_for_codepage(code_page) != nullptr) document_code_page_ = code_page;
}

// The lookup order is: the font's \cpg when iconv can name it, then its charset page (Symbol's -1
// included), then the document page. A font number below zero stands for default_font_.
int Fonts::code_page(int font) const {
    auto const found = fonts_.find(font >= 0 ? font : default_font_);
    if (found != fonts_.end()) {
        // The charset page is not checked against iconv here; when flush_bytes finds no name for
        // it, the bytes are read as Windows-1252.
        if (found->second.code_page != 0 && iconv_name_for_codepage(found->second.code_page) != nullptr) {
            return found->second.code_page;
        }
        if (found->second.charset_code_page != 0) return found->second.charset_code_page;
    }
    return document_code_page_;
}

bool looks_like_rtf(std::string_view in) {
    std::size_t const start = in.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    std::string_view const rest = in.substr(start);
    if (rest.starts_with("{\\rtf")) return true;
    // Besides the header, a fragment must start with "{\" or "\" followed by a letter. For
    // example, "{\b bold}" puts backslash at 1 and c is 'b', so it passes, while "{\'e9" fails.
    std::size_t const backslash = rest.starts_with("{\\") ? 1 : rest.starts_with('\\') ? 0 : std::string_view::npos;
    // The size check keeps the read of rest[backslash + 1] inside the input when it ends right
    // after the backslash.
    if (backslash == std::string_view::npos || rest.size() <= backslash + 1) return false;
    char const c = rest[backslash + 1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace cw::documents::rtf
