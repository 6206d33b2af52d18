/*
 * Name helpers for walking WordprocessingML with pugixml. find_prefixes reads the root's xmlns
 * attributes to learn which prefix stands for Word and which for markup compatibility. split_name
 * uses such a prefix to take the local part of a qualified name, and word_tag maps a Word local
 * name to the Tag the reader acts on. is_understood_namespace decides which namespaces a mc:Choice
 * may require, and is_off reads a Word on/off value.
 */
#include "platform/linux/documents/docx_names.h"

#include <cstring>
#include <unordered_map>

namespace cw::documents {
namespace {

// The transitional and the strict Word namespace are treated alike.
constexpr std::string_view kWordNamespaces[] = {
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "http://purl.oclc.org/ooxml/wordprocessingml/main",  // strict documents
};
constexpr std::string_view kCompatibilityNamespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";


}  // namespace

Tag word_tag(std::string_view local) {
    // The table is built once, on the first call, and its keys are views of string literals that
    // outlive it. Deleted, moved-away, instruction and ruby text map to kSkipped, property
    // containers map to kProperties, and any name not listed is kOther.
    static std::unordered_map<std::string_view, Tag> const table = {
        {"p", Tag::kParagraph},       {"r", Tag::kRun},
        {"t", Tag::kText},            {"tab", Tag::kTab},
        {"ptab", Tag::kTab},          {"br", Tag::kBreak},
        {"cr", Tag::kBreak},          {"noBreakHyphen", Tag::kNoBreakHyphen},
        {"del", Tag::kSkipped},       {"moveFrom", Tag::kSkipped},
        {"delText", Tag::kSkipped},   {"instrText", Tag::kSkipped},
        {"delInstrText", Tag::kSkipped}, {"sym", Tag::kSymbol},
        {"rt", Tag::kSkipped},  // ruby pronunciation guide above the base text
        {"fldChar", Tag::kFieldChar}, {"tr", Tag::kTableRow},
        {"tc", Tag::kTableCell},       {"txbxContent", Tag::kTextBox},
        {"pPr", Tag::kProperties},    {"rPr", Tag::kProperties},
        {"sectPr", Tag::kProperties}, {"tblPr", Tag::kProperties},
        {"tblGrid", Tag::kProperties}, {"trPr", Tag::kProperties},
        {"tcPr", Tag::kProperties},   {"tblPrEx", Tag::kProperties},
        {"sdtPr", Tag::kProperties},  {"sdtEndPr", Tag::kProperties},
    };
    auto const found = table.find(local);
    return found == table.end() ? Tag::kOther : found->second;
}

// Namespaces whose markup this reader walks to its text: shapes, groups and
// canvases of Word 2010, Word 2010-2012 additions, VML and DrawingML. A
// mc:Choice that requires any other (the emoji glyph records of current
// Word, for one) is passed over for its fallback.
bool is_understood_namespace(std::string_view uri) {
    static constexpr std::string_view kUnderstood[] = {
        "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
        "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
        "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas",
        "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing",
        "http://schemas.microsoft.com/office/word/2010/wordml",
        "http://schemas.microsoft.com/office/word/2012/wordml",
        "http://schemas.microsoft.com/office/drawing/2010/main",
        "http://schemas.openxmlformats.org/drawingml/2006/main",
        "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
        "http://schemas.openxmlformats.org/officeDocument/2006/math",
        "urn:schemas-microsoft-com:vml",
        "urn:schemas-microsoft-com:office:office",
        "urn:schemas-microsoft-com:office:word",
    };
    // Matching is exact, so a URI that differs only in case or by a trailing slash is not
    // understood.
    for (auto const u : kUnderstood) {
        if (uri == u) return true;
    }
    for (auto const w : kWordNamespaces) {
        if (uri == w) return true;
    }
    return false;
}

Prefixes find_prefixes(pugi::xml_node root) {
    Prefixes prefixes;
    for (pugi::xml_attribute const a : root.attributes()) {
        std::string_view const name = a.name();
        // Only the root's own declarations are read; prefixes bound on deeper elements are not
        // seen.
        if (!name.starts_with("xmlns")) continue;
        // The default namespace binds the empty prefix, and for "xmlns:w" the prefix is "w".
        std::string const prefix(name == "xmlns" ? "" : name.substr(name.find(':') + 1));
        std::string_view const uri = a.value();
        prefixes.bindings[prefix] = uri;
        for (auto const ns : kWordNamespaces) {
            // If several prefixes bind a Word namespace, the last one declared wins.
            if (uri == ns) prefixes.word = prefix;
        }
        if (uri == kCompatibilityNamespace) prefixes.compatibility = prefix;
    }
    return prefixes;
}

// Sets local to the part of qualified after prefix; false when qualified is
// in another namespace.
bool split_name(char const* qualified, std::string const& prefix, std::string_view& local) {
    std::string_view const name = qualified;
    if (prefix.empty()) {
        // With the empty prefix, Word is the default namespace, so any prefixed name belongs to
        // another namespace.
        if (name.find(':') != std::string_view::npos) return false;
        local = name;
        return true;
    }
    // For prefix "w", "w:p" gives "p", while "wx:p" and "w" are rejected.
    if (name.size() <= prefix.size() || !name.starts_with(prefix) || name[prefix.size()] != ':') {
        return false;
    }
    local = name.substr(prefix.size() + 1);
    return true;
}

bool is_off(char const* value) {
    // Only these three exact spellings count as off; any other value, the empty one included,
    // returns false.
    return std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0 ||
           std::strcmp(value, "off") == 0;
}

}  // namespace cw::documents
