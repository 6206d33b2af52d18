#pragma once

// Which styles of a .docx hide their text (w:vanish in the style's run
// properties, directly or through the styles it is based on), so text
// hidden by a style is left out as text hidden by its own formatting is.

#include <string>
#include <unordered_set>

namespace cw::documents {

struct HiddenStyles {
    std::unordered_set<std::string> ids;  // style ids whose text is hidden
    bool by_default = false;              // the document defaults hide text
};

// Reads a styles part (parsed in place, so xml is overwritten). A part that
// does not parse hides nothing.
HiddenStyles hidden_styles(std::string& xml);

}  // namespace cw::documents
