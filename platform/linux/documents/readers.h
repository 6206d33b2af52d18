#pragma once

// The readers behind the public extract_* functions. They may throw (an
// allocation failure, OutputTooLarge); the public functions catch
// everything and turn it into a refusal, so readers call each other through
// these names when a file's content belongs to another format.

#include <string_view>

#include "platform/linux/documents/documents.h"

namespace cw::documents {

ExtractResult read_txt(std::string_view bytes);
ExtractResult read_rtf(std::string_view bytes);
ExtractResult read_docx(std::string_view bytes);
ExtractResult read_doc(std::string_view bytes);
// The WordDocument stream of a Word 6 or Word 95 file.
ExtractResult read_word6(std::string_view word);

// What the bytes are, whatever the file is called.
enum class Content { kUnknown, kZip, kCompound, kRtf, kOldWord };
Content sniff(std::string_view bytes);

// The reader a file's content belongs to, or nullptr when the content does
// not say (plain text, or something unknown).
using Reader = ExtractResult (*)(std::string_view);
Reader reader_for_content(std::string_view bytes);

}  // namespace cw::documents
