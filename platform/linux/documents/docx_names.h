#pragma once

// Element names in a .docx main part: which prefixes the document binds to
// the WordprocessingML and markup-compatibility namespaces, and which other
// namespaces the reader understands when a mc:Choice requires them.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include <pugixml.hpp>

namespace cw::documents {

enum class Tag : std::uint8_t {
    kOther,          // walked through: hyperlinks, content controls, smart tags...
    kProperties,     // formatting only; its w:tab children are tab stops, not tabs
    kParagraph,
    kRun,
    kText,
    kTab,
    kBreak,
    kNoBreakHyphen,
    kSkipped,        // deleted or moved-away text, field instructions, ruby guides
    kFieldChar,
    kTableRow,
    kTableCell,
    kSymbol,         // w:sym, a character from a symbol font
    kTextBox,        // w:txbxContent, a text box's paragraphs
    kChoice,         // mc:Choice
    kFallback,       // mc:Fallback
};

// The WordprocessingML elements the reader acts on, by local name; others
// are kOther.
Tag word_tag(std::string_view local);

struct Prefixes {
    std::string word = "w";
    std::string compatibility = "mc";
    std::unordered_map<std::string, std::string> bindings;  // prefix -> namespace
};

// Element names are compared with the prefixes the document binds on its
// root element, which is where every word processor declares them.
Prefixes find_prefixes(pugi::xml_node root);

// Sets local to the part of qualified after prefix; false when qualified is
// in another namespace.
bool split_name(char const* qualified, std::string const& prefix, std::string_view& local);

bool is_understood_namespace(std::string_view uri);

// A w:val of "0", "false" or "off".
bool is_off(char const* value);

}  // namespace cw::documents
