// The plain-text encoding detector on its own: whatever the bytes, it
// either calls them binary or returns valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/documents/text_encoding.h"
#include "platform/linux/documents/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    auto const decoded = cw::documents::decode_text(bytes);
    if (decoded && (!cw::documents::is_valid_utf8(decoded->text) || decoded->encoding.empty())) std::abort();
    return 0;
}
