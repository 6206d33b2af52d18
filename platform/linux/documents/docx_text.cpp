#include "platform/linux/documents/docx_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/linux/documents/docx_names.h"
#include "platform/linux/documents/limits.h"
#include "platform/linux/documents/messages.h"
#include "platform/linux/documents/result.h"
#include "platform/linux/documents/symbol_fonts.h"
#include "platform/linux/documents/unicode.h"

namespace cw::documents {
namespace {

class BodyText {
public:
    BodyText(Prefixes prefixes, HiddenStyles const& styles, std::string& out)
        : prefixes_(std::move(prefixes)),
          styles_(styles),
          vanish_(qualify("vanish")),
          val_(qualify("val")),
          del_(qualify("del")),
          r_pr_(qualify("rPr")),
          p_pr_(qualify("pPr")),
          r_style_(qualify("rStyle")),
          p_style_(qualify("pStyle")),
          r_(qualify("r")),
          p_(qualify("p")),
          font_(qualify("font")),
          char_(qualify("char")),
          fld_char_type_(qualify("fldCharType")),
          frame_pr_(qualify("framePr")),
          drop_cap_(qualify("dropCap")),
          out_(out) {}

    void walk(pugi::xml_node root);

private:
    std::string qualify(char const* local) const {
        return prefixes_.word.empty() ? local : prefixes_.word + ":" + local;
    }
    Tag tag_of(pugi::xml_node node) const;
    bool enter(pugi::xml_node node);
    void leave(pugi::xml_node node);
    void add_text(pugi::xml_node text);
    void add_symbol(pugi::xml_node sym);
    void add(std::string_view s);
    void end_paragraph();
    void end_row(pugi::xml_node row);
    void release_boxes();
    std::string& sink() { return layouts_.empty() ? out_ : boxes_; }

public:
    // Text boxes whose anchoring paragraph never ended.
    void finish() {
        if (boxes_.empty()) return;
        if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
        out_ += boxes_;
    }

private:
    bool shown() const { return hidden_runs_ == 0 && instruction_fields_ == 0; }
    void field_char(pugi::xml_node node);
    std::optional<bool> vanished(pugi::xml_node run_properties) const;
    bool style_hidden(pugi::xml_node properties, std::string const& style_tag) const;
    bool hidden(pugi::xml_node run) const;
    bool paragraph_mark_removed(pugi::xml_node paragraph) const;
    bool understood(pugi::xml_node choice) const;
    bool taken(pugi::xml_node choice) const;
    bool fallback_taken(pugi::xml_node fallback) const;

    Prefixes prefixes_;
    HiddenStyles const& styles_;
    std::string vanish_, val_, del_, r_pr_, p_pr_, r_style_, p_style_, r_, p_, font_, char_, fld_char_type_, frame_pr_,
        drop_cap_;
    std::string& out_;
    int hidden_runs_ = 0;
    // One entry per open field: true once its result part has begun. Text is
    // shown only when every open field is in its result.
    std::vector<bool> fields_;
    int instruction_fields_ = 0;
    // Tables give one line per row: cell ends become tabs once more of the
    // row follows, and a cell's paragraphs share its line. A text box has a
    // layout of its own.
    struct Layout {
        int open_cells = 0;
        int pending_cells = 0;
        bool pending_space = false;
    };
    Layout layout_;
    std::vector<Layout> layouts_;  // one per open text box
    std::string boxes_;            // text boxes' words, held for their paragraph
};

// Depth-first walk without recursion: documents nest tables and text boxes
// arbitrarily deep.
void BodyText::walk(pugi::xml_node root) {
    pugi::xml_node node = root.first_child();
    while (node) {
        bool const descend = enter(node);
        if (descend && node.first_child()) {
            node = node.first_child();
            continue;
        }
        if (descend) leave(node);
        while (!node.next_sibling()) {
            node = node.parent();
            if (node == root) return;
            leave(node);
        }
        node = node.next_sibling();
    }
}

Tag BodyText::tag_of(pugi::xml_node node) const {
    std::string_view local;
    if (split_name(node.name(), prefixes_.word, local)) {
        return word_tag(local);
    }
    if (split_name(node.name(), prefixes_.compatibility, local)) {
        if (local == "Choice") return Tag::kChoice;
        if (local == "Fallback") return Tag::kFallback;
    }
    return Tag::kOther;
}

// Handles an element on the way down; returns whether to walk its children.
// Every element for which it returns true is later passed to leave().
bool BodyText::enter(pugi::xml_node node) {
    if (node.type() != pugi::node_element) return false;
    switch (tag_of(node)) {
        case Tag::kProperties:
        case Tag::kSkipped: return false;
        case Tag::kChoice: return taken(node);
        case Tag::kFallback: return fallback_taken(node);
        case Tag::kRun:
            if (hidden(node)) ++hidden_runs_;
            return true;
        case Tag::kText: add_text(node); return false;
        case Tag::kTab:
            if (std::strcmp(node.parent().name(), r_.c_str()) == 0) add("\t");
            return false;
        case Tag::kBreak: add(layout_.open_cells > 0 ? " " : "\n"); return false;
        case Tag::kNoBreakHyphen: add("-"); return false;
        case Tag::kSymbol: add_symbol(node); return false;
        case Tag::kFieldChar: field_char(node); return false;
        case Tag::kTableCell: ++layout_.open_cells; return true;
        case Tag::kTextBox:
            // A text box's words follow the paragraph it is anchored in:
            // they are held until that paragraph ends.
            layouts_.push_back(layout_);
            layout_ = {};
            return true;
        case Tag::kParagraph:
        case Tag::kTableRow:
        case Tag::kOther: return true;
    }
    return true;
}

void BodyText::leave(pugi::xml_node node) {
    switch (tag_of(node)) {
        case Tag::kRun:
            if (hidden(node)) --hidden_runs_;
            break;
        case Tag::kParagraph:
            // A deleted or hidden paragraph mark joins the paragraph to the next.
            if (!paragraph_mark_removed(node)) end_paragraph();
            break;
        case Tag::kTableCell:
            --layout_.open_cells;
            layout_.pending_space = false;
            ++layout_.pending_cells;
            break;
        case Tag::kTableRow: end_row(node); break;
        case Tag::kTextBox:
            layout_ = layouts_.back();
            layouts_.pop_back();
            if (!boxes_.empty() && boxes_.back() != '\n') boxes_.push_back('\n');
            break;
        default: break;
    }
}

void BodyText::end_paragraph() {
    if (layout_.open_cells > 0) {
        layout_.pending_space = true;
    } else {
        add("\n");
        release_boxes();
    }
}

// Text boxes held for the paragraph (or table row) that anchored them.
void BodyText::release_boxes() {
    if (!layouts_.empty() || boxes_.empty()) return;
    out_ += boxes_;
    boxes_.clear();
}

// A row of a table nested in a cell shares the outer cell's line.
void BodyText::end_row(pugi::xml_node) {
    layout_.pending_cells = 0;
    layout_.pending_space = false;
    if (layout_.open_cells > 0) {
        layout_.pending_space = true;
    } else {
        sink().push_back('\n');
        release_boxes();
    }
}

// Writes shown text, first the separators that text in a table is owed.
void BodyText::add(std::string_view s) {
    if (!shown() || s.empty()) return;
    if (s == "\n") {
        layout_.pending_cells = 0;
        layout_.pending_space = false;
    }
    std::string& out = sink();
    for (; layout_.pending_cells > 0; --layout_.pending_cells) out.push_back('\t');
    if (layout_.pending_space) out.push_back(' ');
    layout_.pending_space = false;
    out.append(s);
    check_text_size(out);
}

void BodyText::add_text(pugi::xml_node text) {
    if (!shown()) return;
    for (pugi::xml_node const part : text.children()) {
        if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) add(part.value());
    }
}

// w:sym: a character of a symbol font, in hexadecimal, often moved into the
// private-use block. Symbol and Wingdings map to Unicode; a character of
// another font that is not private-use is taken as it is.
void BodyText::add_symbol(pugi::xml_node sym) {
    char32_t const code = static_cast<char32_t>(std::strtoul(sym.attribute(char_.c_str()).value(), nullptr, 16));
    char32_t ch = symbol_font_char(sym.attribute(font_.c_str()).value(), code);
    if (ch == 0 && code >= 0x20 && !(code >= 0xE000 && code <= 0xF8FF) && code <= 0x10FFFF) ch = code;
    if (ch == 0) return;
    std::string utf8;
    append_utf8(utf8, ch);
    add(utf8);
}

void BodyText::field_char(pugi::xml_node node) {
    std::string_view const type = node.attribute(fld_char_type_.c_str()).value();
    if (type == "begin") {
        fields_.push_back(false);
        ++instruction_fields_;
    } else if (type == "separate") {
        if (!fields_.empty() && !fields_.back()) {
            fields_.back() = true;
            --instruction_fields_;
        }
    } else if (type == "end" && !fields_.empty()) {
        if (!fields_.back()) --instruction_fields_;
        fields_.pop_back();
    }
}

// w:vanish in run properties: on, off, or not said.
std::optional<bool> BodyText::vanished(pugi::xml_node run_properties) const {
    pugi::xml_node const vanish = run_properties.child(vanish_.c_str());
    if (!vanish) return std::nullopt;
    pugi::xml_attribute const val = vanish.attribute(val_.c_str());
    return !val || !is_off(val.value());
}

bool BodyText::style_hidden(pugi::xml_node properties, std::string const& style_tag) const {
    pugi::xml_node const style = properties.child(style_tag.c_str());
    return style && styles_.ids.contains(style.attribute(val_.c_str()).value());
}

// The run's own formatting decides first, then its character style, then
// its paragraph's style, then the document defaults.
bool BodyText::hidden(pugi::xml_node run) const {
    pugi::xml_node const properties = run.child(r_pr_.c_str());
    if (auto const own = vanished(properties)) return *own;
    if (properties.child(r_style_.c_str())) return style_hidden(properties, r_style_);
    pugi::xml_node paragraph = run.parent();
    while (paragraph && std::strcmp(paragraph.name(), p_.c_str()) != 0) paragraph = paragraph.parent();
    pugi::xml_node const paragraph_properties = paragraph.child(p_pr_.c_str());
    if (paragraph_properties.child(p_style_.c_str())) return style_hidden(paragraph_properties, p_style_);
    return styles_.by_default;
}

bool BodyText::paragraph_mark_removed(pugi::xml_node paragraph) const {
    pugi::xml_node const properties = paragraph.child(p_pr_.c_str());
    // A drop capital is a paragraph of its own in a frame; it belongs to the
    // word it starts.
    std::string_view const drop_cap = properties.child(frame_pr_.c_str()).attribute(drop_cap_.c_str()).value();
    if (drop_cap == "drop" || drop_cap == "margin") return true;
    pugi::xml_node const mark = properties.child(r_pr_.c_str());
    if (mark.child(del_.c_str())) return true;
    if (auto const own = vanished(mark)) return *own;
    return style_hidden(properties, p_style_);
}

// A mc:Choice is understood when every prefix its Requires lists is bound
// (on the element or an ancestor) to a namespace this reader walks.
bool BodyText::understood(pugi::xml_node choice) const {
    std::string_view requires_list = choice.attribute("Requires").value();
    bool any = false;
    while (!requires_list.empty()) {
        std::size_t const space = requires_list.find(' ');
        std::string const prefix(requires_list.substr(0, space));
        requires_list.remove_prefix(space == std::string_view::npos ? requires_list.size() : space + 1);
        if (prefix.empty()) continue;
        any = true;
        std::string const declaration = "xmlns:" + prefix;
        std::string_view uri;
        for (pugi::xml_node n = choice; n && uri.empty(); n = n.parent()) uri = n.attribute(declaration.c_str()).value();
        if (uri.empty()) {
            auto const bound = prefixes_.bindings.find(prefix);
            if (bound != prefixes_.bindings.end()) uri = bound->second;
        }
        if (!is_understood_namespace(uri)) return false;
    }
    return any;
}

// The first understood mc:Choice is read; the others are alternative
// renderings of the same content.
bool BodyText::taken(pugi::xml_node choice) const {
    if (!understood(choice)) return false;
    for (pugi::xml_node n = choice.previous_sibling(); n; n = n.previous_sibling()) {
        if (tag_of(n) == Tag::kChoice && understood(n)) return false;
    }
    return true;
}

bool BodyText::fallback_taken(pugi::xml_node fallback) const {
    for (pugi::xml_node n = fallback.parent().first_child(); n; n = n.next_sibling()) {
        if (tag_of(n) == Tag::kChoice && understood(n)) return false;
    }
    return true;
}

}  // namespace

ExtractResult docx_text_from_xml(std::string& xml, HiddenStyles const& styles) {
    pugi::xml_document document;
    if (!document.load_buffer_inplace(xml.data(), xml.size(), kDocxParseOptions)) {
        return failure(messages::kDamagedDocx);
    }
    pugi::xml_node const root = document.document_element();
    Prefixes prefixes = find_prefixes(root);
    std::string_view local;
    if (!split_name(root.name(), prefixes.word, local) || local != "document") {
        return failure(messages::kNotWordDocx);
    }
    std::string text;
    text.reserve(xml.size() / 4);
    BodyText body(std::move(prefixes), styles, text);
    body.walk(root);
    body.finish();
    return finish_paragraphs(std::move(text));
}

}  // namespace cw::documents
