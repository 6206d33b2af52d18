#pragma once

// The RTF control words the reader acts on, and what each one does.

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

// The Windows code page of a font's \fcharset; 0 for the document's code
// page, -1 for the Symbol font's own encoding.
int charset_code_page(int charset);

}  // namespace cw::documents::rtf
