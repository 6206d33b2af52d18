#pragma once

// 8-bit and double-byte code pages of older documents, converted to UTF-8
// through glibc's iconv. Windows-1252 has a table of its own (cp1252.h), as
// the commonest case and the last fallback.

#include <string>
#include <string_view>

namespace cw::documents {

// The iconv name for a Windows code page number (874, 1250-1258, 932, 936,
// 949, 950, 437, 850, 10000 ...), or nullptr for one this reader does not
// know.
char const* iconv_name_for_codepage(int codepage);

// Appends bytes in the named encoding as UTF-8. A byte sequence the
// encoding does not define becomes U+FFFD and the conversion goes on after
// it. False when iconv does not know the encoding (nothing is appended).
bool append_in_encoding(std::string& out, std::string_view bytes, char const* iconv_name);

}  // namespace cw::documents
