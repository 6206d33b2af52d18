#pragma once

// Base64 with the standard alphabet and '=' padding, as the store's JSON
// export, the automation protocol and the socket handshake write it.

#include <optional>
#include <string>
#include <string_view>

namespace cw {

void append_base64(std::string& out, std::string_view bytes);
std::string base64(std::string_view bytes);

// Strict: padded, no whitespace, no stray bits. Export writes exactly this
// form, and a looser reader would let two different texts mean one value.
// None, with `why` saying what is wrong, when the text is not that form.
std::optional<std::string> decode_base64(std::string_view text, std::string& why);

}
