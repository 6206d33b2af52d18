#pragma once

// The RTF reader's state: the group stack, the text written so far (and a
// text box's words held for the end of their paragraph), and 8-bit text
// waiting for its code page.

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/documents/documents.h"
#include "platform/linux/documents/rtf_words.h"
#include "platform/linux/documents/unicode.h"

namespace cw::documents::rtf {

struct Group {
    bool skip = false;  // inside a destination that is not shown
    bool hidden = false;
    bool deleted = false;
    bool in_table = false;   // the paragraph is inside a table cell
    bool drop_cap = false;   // the paragraph is a drop capital
    bool shape_text = false; // inside a text box's words
    bool font_table = false;
    int font = -1;           // -1: the document's default font
    int fallback_count = 1;  // characters that follow each \uN for old readers
};

struct Parameter {
    bool present = false;
    bool overflow = false;
    int value = 0;
};

class RtfReader {
public:
    explicit RtfReader(std::string_view in) : in_(in) {}
    ExtractResult read();

private:
    void open_group();
    void close_group();
    void read_control();
    void read_control_word();
    Parameter read_parameter();
    void read_control_symbol(char c);
    void read_hex_byte();
    void apply(std::string_view word, Parameter param);
    void apply_known(ControlWord const& word, Parameter param);
    bool apply_font_table(Action action, Parameter param);
    void skip_binary(Parameter param);
    void text_byte(unsigned char b);
    void eight_bit(unsigned char b);
    int code_page() const;
    void flush_bytes();
    bool swallowed_as_fallback();
    bool visible() const;
    void emit(char32_t cp);
    void emit_unit(char16_t unit);
    void start_content();
    void end_paragraph();
    bool in_shape() const { return !groups_.empty() && groups_.back().shape_text; }
    Utf16Decoder& text() { return in_shape() ? shape_text_ : body_text_; }
    std::string& target() { return in_shape() ? shapes_ : out_; }
    Group& group() { return groups_.back(); }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<Group> groups_;
    std::string out_;
    Utf16Decoder body_text_{out_};
    // A text box's words are anchored at the start of their paragraph in
    // the file; they are shown after that paragraph, as in the other formats.
    std::string shapes_;
    Utf16Decoder shape_text_{shapes_};
    int fallback_left_ = 0;   // characters still to drop after a \uN
    bool ignorable_ = false;  // the last control was \*
    bool done_ = false;       // the outermost group has closed
    bool fragment_ = false;   // no {\rtf header: the whole input is one group
    rtf::Fonts fonts_;
    std::string pending_bytes_;  // 8-bit text waiting to be converted
    int pending_code_page_ = 0;
    int pending_cells_ = 0;      // cell ends not yet written as tabs
};

}  // namespace cw::documents::rtf
