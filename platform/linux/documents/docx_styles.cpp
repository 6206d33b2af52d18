/*
 * Decides which paragraph and character styles hide their text. The part is parsed in place, and
 * every w:style is recorded by styleId with its own w:vanish setting (on, off or unset) and its
 * w:basedOn parent. Each style is then resolved by walking up its basedOn chain to the first style
 * that sets vanish; the document's default run properties decide when none does. Elements and
 * attributes are matched by local name only.
 */
#include "platform/linux/documents/docx_styles.h"

#include <pugixml.hpp>

#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/linux/documents/docx_text.h"

namespace cw::documents {
namespace {

// Styles are matched by local name: the styles part binds the Word
// namespace to whatever prefix its writer chose.
std::string_view local_name(char const* name) {
    // "w:style" gives "style"; a name with no colon is returned whole.
    std::string_view const n = name;
    std::size_t const colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Returns a null node when nothing matches. Because pugixml treats a null node as having no
// children, the nested calls below still yield null when docDefaults or rPrDefault is missing.
pugi::xml_node child_named(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_node c : node.children()) {
        if (local_name(c.name()) == local) return c;
    }
    return {};
}

// The view points into the parsed buffer, so it stays valid only while the document does; callers
// copy it into a std::string before keeping it.
std::string_view attribute_named(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_attribute a : node.attributes()) {
        if (local_name(a.name()) == local) return a.value();
    }
    return {};
}

// w:vanish in run properties: on, off (w:val="0"/"false"/"off"), or absent.
std::optional<bool> vanish_of(pugi::xml_node run_properties) {
    pugi::xml_node const vanish = child_named(run_properties, "vanish");
    if (!vanish) return std::nullopt;
    std::string_view const val = attribute_named(vanish, "val");
    // A bare <w:vanish/> has no val, so val is empty and the run counts as hidden.
    return !(val == "0" || val == "false" || val == "off");
}

struct Style {
    std::optional<bool> vanish;
    std::string based_on;
};

}  // namespace

HiddenStyles hidden_styles(std::string& xml) {
    HiddenStyles hidden;
    pugi::xml_document document;
    if (!document.load_buffer_inplace(xml.data(), xml.size(), kDocxParseOptions)) return hidden;
    pugi::xml_node const root = document.document_element();
    pugi::xml_node const defaults = child_named(child_named(child_named(root, "docDefaults"), "rPrDefault"), "rPr");
    hidden.by_default = vanish_of(defaults).value_or(false);
    std::unordered_map<std::string, Style> styles;
    for (pugi::xml_node const s : root.children()) {
        if (local_name(s.name()) != "style") continue;
        // operator[] reuses an existing entry, so a repeated styleId is replaced by its last
        // definition.
        Style& style = styles[std::string(attribute_named(s, "styleId"))];
        style.vanish = vanish_of(child_named(s, "rPr"));
        style.based_on = attribute_named(child_named(s, "basedOn"), "val");
    }
    for (auto const& [id, style] : styles) {
        // Follow basedOn to the first style that says; a loop or a very long
        // chain stops the walk.
        Style const* s = &style;
        bool vanish = hidden.by_default;
        // A cycle such as A basedOn B basedOn A would otherwise spin forever; after 32 steps it
        // keeps the default.
        for (int depth = 0; s != nullptr && depth < 32; ++depth) {
            if (s->vanish) {
                vanish = *s->vanish;
                break;
            }
            // A parent id that is not in the map ends the walk, and the style takes the document
            // default.
            auto const next = styles.find(s->based_on);
            s = next == styles.end() ? nullptr : &next->second;
        }
        if (vanish) hidden.ids.insert(id);
    }
    return hidden;
}

}  // namespace cw::documents
