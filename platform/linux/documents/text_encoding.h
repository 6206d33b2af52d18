#pragma once

// Works out how a plain-text file is encoded and turns it into UTF-8:
// byte-order marks first, then UTF-16 recognised by its pattern of NUL
// bytes, then UTF-8 (a damaged character here and there is replaced, not
// taken as a sign of another encoding), then a legacy 8-bit or double-byte
// code page named by a statistical detector, and Windows-1252 last.

#include <optional>
#include <string>
#include <string_view>

namespace cw::documents {

struct DecodedText {
    std::string text;      // UTF-8
    std::string encoding;  // what was decided, for tests and diagnostics
};

// nullopt when the bytes are binary rather than text in any encoding.
std::optional<DecodedText> decode_text(std::string_view bytes);

}  // namespace cw::documents
