/*
 * Routes each body character of a Word document into DocText, which writes UTF-8 to the caller's
 * string through the decoder. Field marks update a stack of open fields, and all other characters
 * are dropped while any field is in its instruction part. Breaks end a line and cell marks defer a
 * tab. A tab owed for a finished cell, or a pending space, is written only when the next content
 * arrives, so marks at the end of a row leave nothing behind.
 */
#include "platform/linux/documents/doc_text.h"

#include <utility>

namespace cw::documents {
namespace {

constexpr char16_t kCellMark = 0x07;
constexpr char16_t kTab = 0x09;
constexpr char16_t kLineBreak = 0x0B;
constexpr char16_t kPageBreak = 0x0C;  // also ends a section
constexpr char16_t kParagraphMark = 0x0D;
constexpr char16_t kColumnBreak = 0x0E;
constexpr char16_t kFieldBegin = 0x13;
constexpr char16_t kFieldSeparator = 0x14;
constexpr char16_t kFieldEnd = 0x15;
constexpr char16_t kNoBreakHyphen = 0x1E;

}  // namespace

void DocText::add(char16_t c) {
    if (c == kFieldBegin || c == kFieldSeparator || c == kFieldEnd) {
        field_mark(c);
        return;
    }
    // This return comes before after_cell_mark_ is cleared, so a cell mark that follows an
    // instruction still counts as following the earlier cell mark.
    if (instruction_fields_ > 0) return;
    // The flag is read and cleared in one step, so only a cell mark directly after another cell
    // mark counts as a row end.
    bool const after_cell_mark = std::exchange(after_cell_mark_, false);
    switch (c) {
        case kParagraphMark:
        case kLineBreak:
        case kPageBreak:
        case kColumnBreak: line_end(); break;
        case kCellMark:
            // Without paragraph properties a row's end mark is told by
            // following the last cell's mark directly.
            if (after_cell_mark) {
                row_end();
            } else {
                cell_end();
                after_cell_mark_ = true;
            }
            break;
        case kTab: content(u'\t'); break;
        case kNoBreakHyphen: content(u'-'); break;
        default:
            // Other control characters below 0x20, such as anchors, are dropped.
            if (c >= 0x20) content(c);
            break;
    }
}

void DocText::separators() {
    // One tab is written for each cell finished since the last content: two cell marks followed by
    // text give "\t\t" before it.
    for (; pending_cells_ > 0; --pending_cells_) decoder_.push_code_point(U'\t');
    if (pending_space_) decoder_.push_code_point(U' ');
    pending_space_ = false;
}

void DocText::content(char16_t c) {
    separators();
    decoder_.push(c);
}

void DocText::line_end() {
    // Cells and a space still pending at a line end are discarded, so a row never ends in tabs.
    pending_cells_ = 0;
    pending_space_ = false;
    decoder_.push_code_point(U'\n');
}

void DocText::cell_end() {
    if (instruction_fields_ > 0) return;
    ++pending_cells_;
    pending_space_ = false;
}

void DocText::row_end() {
    if (instruction_fields_ > 0) return;
    line_end();
}

void DocText::paragraph_in_cell() {
    // A space is wanted only between paragraphs of the same cell; once a cell has ended, its tab
    // already separates.
    if (instruction_fields_ == 0 && pending_cells_ == 0) pending_space_ = true;
}

void DocText::nested_row_end() {
    if (instruction_fields_ > 0) return;
    pending_cells_ = 0;
    pending_space_ = true;
}

void DocText::add_symbol(char32_t c) {
    if (instruction_fields_ > 0) return;
    separators();
    decoder_.push_code_point(c);
}

void DocText::end_story() {
    decoder_.flush();
    fields_.clear();
    instruction_fields_ = 0;
    if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
}

void DocText::field_mark(char16_t c) {
    if (c == kFieldBegin) {
        // A begin opens a field in its instruction part, a separator switches only the innermost
        // field and only once, and an end closes it, ending its instruction count if no separator
        // came. Unmatched separators and ends are ignored.
        fields_.push_back(false);
        ++instruction_fields_;
    } else if (c == kFieldSeparator) {
        if (!fields_.empty() && !fields_.back()) {
            fields_.back() = true;
            --instruction_fields_;
        }
    } else if (!fields_.empty()) {
        if (!fields_.back()) --instruction_fields_;
        fields_.pop_back();
    }
}

}  // namespace cw::documents
