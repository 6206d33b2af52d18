#pragma once

// Turns the characters of a Word 97-2003 document body into plain text:
// paragraph, line, page and column breaks and table cell marks become "\n",
// field instructions are dropped while their results are kept, and the
// remaining control characters (picture and footnote anchors and the like)
// are dropped.

#include <string>
#include <vector>

#include "platform/linux/documents/unicode.h"

namespace cw::documents {

class DocText {
public:
    explicit DocText(std::string& out) : out_(out), decoder_(out) {}
    void add(char16_t c);
    // Tables, one line per row: a cell's end becomes a tab once more of the
    // row follows, paragraphs inside a cell share its line, a nested row
    // stays on the outer cell's line.
    void cell_end();
    void row_end();
    void paragraph_in_cell();
    void nested_row_end();
    // A symbol inserted from a symbol font, already mapped to Unicode.
    void add_symbol(char32_t c);
    // Between stories: fields left open do not hide the next story, and a
    // story that does not end its last paragraph gets a line break.
    void end_story();
    void finish() { decoder_.flush(); }
    // True when the text so far ends a line (or is empty).
    bool at_line_start() const { return out_.empty() || out_.back() == '\n'; }
    void trim_blank_lines() {
        while (out_.ends_with("\n\n")) out_.pop_back();
    }

private:
    void field_mark(char16_t c);
    void separators();
    void content(char16_t c);
    void line_end();

    std::string& out_;
    Utf16Decoder decoder_;
    // One entry per open field: true once past its separator. Characters are
    // kept only when every open field is showing its result.
    std::vector<bool> fields_;
    int instruction_fields_ = 0;
    int pending_cells_ = 0;
    bool pending_space_ = false;
    bool after_cell_mark_ = false;  // for files without paragraph properties
};

}  // namespace cw::documents
