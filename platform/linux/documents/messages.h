/*
 * Holds the user-facing refusal texts as plain C strings. Readers and the extract entry points
 * return them through failure(). Some of them state limits that are enforced elsewhere, so the
 * wording has to follow those numbers.
 */
#pragma once

// The reasons shown to the user when a document cannot be used. Kept in one
// place so the wording stays consistent across formats.

namespace cw::documents::messages {

inline constexpr char const* kPasswordProtected =
    "The document is password-protected. Remove the password in your word "
    "processor, save it, and open it again.";
// The figure in this text matches kMaxTextBytes. guarded() returns this message when a reader
// throws OutputTooLarge.
inline constexpr char const* kTooLarge =
    "The document is too large to open (more than 64 MiB of content).";
// Returned wherever a std::bad_alloc is caught.
inline constexpr char const* kOutOfMemory =
    "There is not enough memory to open the document.";
// Returned for any other exception that escapes a reader.
inline constexpr char const* kUnreadable = "The document could not be read.";
// Returned when the file itself exceeds the 256 MiB read limit, before any reader runs.
inline constexpr char const* kFileTooLarge = "The file is too large to open.";
// Also returned by extract_file for any unexpected exception outside a reader.
inline constexpr char const* kCannotOpen = "The file could not be opened.";
inline constexpr char const* kUnsupportedType =
    "This kind of file is not supported. Use a .txt, .rtf, .docx or .doc file.";

inline constexpr char const* kNotText = "The file is not a text file.";

inline constexpr char const* kNotRtf = "The file is not a valid RTF document.";

inline constexpr char const* kNotDocx = "The file is not a valid .docx document.";
// Returned when the main part fails to parse as XML.
inline constexpr char const* kDamagedDocx =
    "The .docx document is damaged or incomplete and could not be read.";
// Returned when the part parses but its root element is not w:document in the Word namespace.
inline constexpr char const* kNotWordDocx =
    "The file is a zip package but not a Word document.";

inline constexpr char const* kNotDoc = "The file is not a Word document.";
inline constexpr char const* kDamagedDoc =
    "The Word document is damaged and could not be read.";

// Returned by early_word for content that sniff() classifies as Content::kOldWord.
inline constexpr char const* kEarlyWordFormat =
    "This document was saved in the Word 2 format or older, which is not "
    "supported. Save it as .docx in your word processor and open it again.";

}  // namespace cw::documents::messages
