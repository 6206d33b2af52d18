#pragma once

// The RTF control words the reader acts on and what each one does, and the
// fonts' code pages.

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace cw::documents::rtf {

enum class Action : std::uint8_t {
    kSkipGroup,         // a destination whose text is not part of the script
    kKeepGroup,         // a shape's wrapper, or nested table properties
    kShapeText,         // \shptxt: a text box's words
    kParagraph,         // \par, and the page, section and column ends
    kLine,              // \line
    kCell,              // \cell, \nestcell
    kRow,               // \row
    kNestedRow,         // \nestrow
    kInTable,           // \intbl: the paragraph is in a table cell
    kDropCap,           // \dropcapli: the paragraph is a drop capital
    kParagraphDefaults, // \pard
    kChar,              // a named character such as \emdash
    kUnicode,           // \uN
    kFallbackCount,     // \ucN
    kBinary,            // \binN
    kHidden,            // \v
    kDeleted,           // \deleted (tracked deletion)
    kPlain,             // \plain resets character formatting
    kUnicodeAlternate,  // \upr: the group holds an 8-bit and a \ud version
    kUnicodeVersion,    // \ud: the Unicode version inside \upr
    kFontTable,         // \fonttbl
    kFont,              // \fN
    kCharset,           // \fcharsetN in the font table
    kFontCodePage,      // \cpgN in the font table
    kDocumentCodePage,  // \ansicpgN
    kMac,               // \mac
    kPc,                // \pc
    kPca,               // \pca
    kDefaultFont,       // \deffN
};

struct ControlWord {
    Action action;
    char32_t ch = 0;
};

using ControlWordTable = std::unordered_map<std::string_view, ControlWord>;

ControlWordTable const& control_words();

inline constexpr int kSymbolCodePage = -1;

// The Windows code page of a font's \fcharset; 0 for the document's code
// page, kSymbolCodePage for the Symbol font's own encoding.
int charset_code_page(int charset);

// The font table's code pages: a font's \cpg, else its \fcharset, else the
// document's (\ansicpg, \mac, \pc, \pca; Windows-1252 when none is given).
class Fonts {
public:
    void define(int font) { defining_ = font; }
    void set_charset(int charset) { fonts_[defining_].charset_code_page = charset_code_page(charset); }
    void set_code_page(int code_page) { fonts_[defining_].code_page = code_page; }
    void set_document_code_page(int code_page);
    void set_default_font(int font) { default_font_ = font; }
    // font -1 is the default font.
    int code_page(int font) const;

private:
    struct Font {
        int charset_code_page = 0;  // 0: the document's
        int code_page = 0;          // \cpg, 0 when absent
    };
    std::unordered_map<int, Font> fonts_;
    int defining_ = -1;
    int default_font_ = -1;
    int document_code_page_ = 1252;
};

// Otherwise RTF: the document header, or a fragment copied without it that
// starts with a group or a control word.
bool looks_like_rtf(std::string_view in);

}  // namespace cw::documents::rtf
