#pragma once

// Characters inserted from the Symbol and Wingdings fonts are stored as the
// font's own code (often in U+F020..U+F0FF). These tables give the Unicode
// character that looks the same, where one exists.

#include <string_view>

namespace cw::documents {

// 0 when the font is not one of these or the code has no equivalent.
char32_t symbol_font_char(std::string_view font, char32_t code);

}  // namespace cw::documents
