#pragma once

// Character properties of a Word 97-2003 document that change which
// characters a reader sees: tracked deletions and hidden text are not shown,
// special characters (field marks, object anchors, inserted symbols) are
// told apart from typed ones, and a symbol inserted from a symbol font
// carries its real character.
//
// The properties come in runs over byte offsets of the WordDocument stream
// (the character property pages named by the table stream's bin table).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cw::documents {

struct CharProps {
    bool removed = false;  // deleted with change tracking on, or hidden
    bool special = false;  // a field mark, anchor or symbol, not typed text
    char16_t symbol = 0;   // the character of an inserted symbol, 0 for none
    std::uint16_t symbol_font = 0;
};

class CharacterRuns {
public:
    CharacterRuns() = default;
    // plcf is the bin table (PlcfBteChpx); pages are read from word. Pages
    // out of range or malformed are ignored: properties are an improvement
    // on the text, never a reason to refuse it.
    CharacterRuns(std::string_view word, std::string_view plcf);

    // Moves the cursor to the run holding fc; runs are visited in order
    // while a piece is read, so this is amortised constant time.
    CharProps const& at(std::uint32_t fc);
    // Starts a new piece at fc.
    void seek(std::uint32_t fc);

private:
    struct Run {
        std::uint32_t start;
        std::uint32_t end;
        CharProps props;
    };
    void read_page(std::string_view page);

    std::vector<Run> runs_;
    std::size_t cursor_ = 0;
    CharProps plain_{};
};

// What the paragraph properties say about tables: a paragraph in a cell, the
// mark that ends a row, and the same for a table nested in a cell.
struct ParaProps {
    bool in_table = false;
    bool row_end = false;
    bool inner_cell_end = false;
    bool inner_row_end = false;
    bool drop_cap = false;  // a drop capital's own paragraph
};

class ParagraphRuns {
public:
    ParagraphRuns() = default;
    // plcf is the paragraph bin table (PlcfBtePapx); as for characters,
    // unusable pages are ignored.
    ParagraphRuns(std::string_view word, std::string_view plcf);

    bool empty() const { return runs_.empty(); }
    ParaProps at(std::uint32_t fc) const;

private:
    struct Run {
        std::uint32_t start;
        std::uint32_t end;
        ParaProps props;
    };
    void read_page(std::string_view page);

    std::vector<Run> runs_;
};

// The font names of the font table (SttbfFfn), by font number, with
// characters outside ASCII as '?'. A damaged table gives the names read so
// far.
std::vector<std::string> read_font_names(std::string_view table);

// Applies the character property modifiers (sprms) in grpprl to props.
void apply_character_sprms(std::string_view grpprl, CharProps& props);

}  // namespace cw::documents
