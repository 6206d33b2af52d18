// Choosing a reader for a file, and the one place where anything a reader
// throws becomes a refusal the presenter can read.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include "platform/linux/documents/documents.h"
#include "platform/linux/documents/limits.h"
#include "platform/linux/documents/messages.h"
#include "platform/linux/documents/readers.h"
#include "platform/linux/documents/result.h"

namespace cw::documents {
namespace {

// Far beyond any script; stops a mistaken pick of a disk image or video from
// being read into memory.
constexpr std::uintmax_t kMaxFileSize = 256u * 1024 * 1024;

constexpr std::string_view kCompoundSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::string lower_extension(std::string const& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

Reader reader_for_extension(std::string const& ext) {
    if (ext == ".txt") return read_txt;
    if (ext == ".rtf") return read_rtf;
    if (ext == ".docx") return read_docx;
    if (ext == ".doc") return read_doc;
    return nullptr;
}

std::optional<std::string> read_whole_file(std::string const& path, ExtractResult& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = failure(messages::kCannotOpen);
        return std::nullopt;
    }
    std::uintmax_t const size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileSize) {
        error = failure(ec ? messages::kCannotOpen : messages::kFileTooLarge);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        error = failure(messages::kCannotOpen);
        return std::nullopt;
    }
    return bytes;
}

ExtractResult early_word(std::string_view) { return failure(messages::kEarlyWordFormat); }

// Runs a reader so that nothing escapes it: the reading may happen on a
// worker thread, where an escaping exception would end the program.
ExtractResult guarded(Reader reader, std::string_view bytes) {
    try {
        return reader(bytes);
    } catch (OutputTooLarge const&) {
        return failure(messages::kTooLarge);
    } catch (std::bad_alloc const&) {
        return failure(messages::kOutOfMemory);
    } catch (...) {
        return failure(messages::kUnreadable);
    }
}

// For a name that says nothing ("notes", "script.bak"): text without NUL
// bytes is read as text only when the name has no extension at all.
Reader reader_for_unnamed(std::string_view bytes, bool has_extension) {
    if (!has_extension && bytes.substr(0, 8192).find('\0') == std::string_view::npos) return read_txt;
    return nullptr;
}

}  // namespace

Content sniff(std::string_view bytes) {
    if (bytes.starts_with("PK\x03\x04")) return Content::kZip;
    if (bytes.starts_with(kCompoundSignature)) return Content::kCompound;
    std::size_t const start = bytes.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && bytes.substr(start).starts_with("{\\rtf")) return Content::kRtf;
    // Word for Windows 1 and 2, and Word for DOS, wrote no compound file.
    if (bytes.starts_with("\x9B\xA5") || bytes.starts_with("\x9C\xA5") ||
        bytes.starts_with(std::string_view("\x31\xBE\x00\x00", 4)))
        return Content::kOldWord;
    return Content::kUnknown;
}

Reader reader_for_content(std::string_view bytes) {
    switch (sniff(bytes)) {
        case Content::kZip: return read_docx;
        case Content::kCompound: return read_doc;
        case Content::kRtf: return read_rtf;
        case Content::kOldWord: return early_word;
        case Content::kUnknown: break;
    }
    return nullptr;
}

ExtractResult extract_txt(std::string_view bytes) { return guarded(read_txt, bytes); }
ExtractResult extract_rtf(std::string_view bytes) { return guarded(read_rtf, bytes); }
ExtractResult extract_docx(std::string_view bytes) { return guarded(read_docx, bytes); }
ExtractResult extract_doc(std::string_view bytes) { return guarded(read_doc, bytes); }

// The content decides first, whatever the name says: a .docx saved as .doc,
// RTF saved as .docx or .txt, a Word file renamed .txt. The extension picks
// the reader only for content that does not announce itself.
ExtractResult extract_file(std::string const& path) {
    try {
        auto const extension = lower_extension(path);
        ExtractResult error;
        auto const bytes = read_whole_file(path, error);
        if (!bytes) return error;
        Reader reader = reader_for_content(*bytes);
        if (reader == nullptr) reader = reader_for_extension(extension);
        if (reader == nullptr) reader = reader_for_unnamed(*bytes, !extension.empty());
        if (reader == nullptr) return failure(messages::kUnsupportedType);
        return guarded(reader, *bytes);
    } catch (std::bad_alloc const&) {
        return failure(messages::kOutOfMemory);
    } catch (...) {
        return failure(messages::kCannotOpen);
    }
}

}  // namespace cw::documents
