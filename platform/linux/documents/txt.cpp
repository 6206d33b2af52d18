// Plain text: the encoding is worked out from the bytes (text_encoding.h).
// A file whose bytes are a document of another kind is read by that kind's
// reader; other binary content is refused rather than shown as garbage.

#include <string>
#include <string_view>

#include "platform/linux/documents/messages.h"
#include "platform/linux/documents/readers.h"
#include "platform/linux/documents/result.h"
#include "platform/linux/documents/text_encoding.h"

namespace cw::documents {
namespace {

// "\r\n" (Windows) and a lone "\r" (classic Mac) both become "\n".
std::string normalise_line_endings(std::string text) {
    if (text.find('\r') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

}  // namespace

ExtractResult read_txt(std::string_view bytes) {
    if (Reader const reader = reader_for_content(bytes)) return reader(bytes);
    auto decoded = decode_text(bytes);
    if (!decoded) return failure(messages::kNotText);
    return finish_plain(normalise_line_endings(std::move(decoded->text)));
}

}  // namespace cw::documents
