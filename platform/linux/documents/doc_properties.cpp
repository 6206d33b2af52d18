#include "platform/linux/documents/doc_properties.h"

#include <algorithm>
#include <unordered_set>

#include "platform/linux/documents/byte_reader.h"

namespace cw::documents {
namespace {

constexpr std::size_t kPageSize = 512;
constexpr std::uint32_t kPageNumberMask = 0x3FFFFF;

constexpr std::uint16_t kSprmDeleted = 0x0800;   // sprmCFRMarkDel
constexpr std::uint16_t kSprmHidden = 0x083C;    // sprmCFVanish
constexpr std::uint16_t kSprmSpecial = 0x0855;   // sprmCFSpec
constexpr std::uint16_t kSprmSymbol = 0x6A09;    // sprmCSymbol: font, character
constexpr std::uint16_t kSprmInTable = 0x2416;   // sprmPFInTable
constexpr std::uint16_t kSprmRowEnd = 0x2417;    // sprmPFTtp
constexpr std::uint16_t kSprmInnerCell = 0x244B; // sprmPFInnerTableCell
constexpr std::uint16_t kSprmInnerRowEnd = 0x244C; // sprmPFInnerTtp
constexpr std::uint16_t kSprmDropCap = 0x442C;   // sprmPDcs: kind in the low three bits
constexpr std::size_t kParagraphEntrySize = 13;  // offset byte and paragraph height

// The operand length a sprm's top three bits give; 0 for a variable length
// whose first byte is the count.
std::size_t operand_size(std::uint16_t sprm) {
    switch (sprm >> 13) {
        case 0:
        case 1: return 1;
        case 2:
        case 4:
        case 5: return 2;
        case 3: return 4;
        case 7: return 3;
        default: return 0;
    }
}

// A toggle operand: 0 off, 1 on, 0x80 as the style says (not hidden in the
// styles readers meet), 0x81 the opposite of the style (so on).
bool toggle_on(unsigned char operand) { return operand == 1 || operand == 0x81; }

// Calls visit(sprm, operand) for each property modifier in grpprl.
template <typename Visit>
void for_each_sprm(std::string_view grpprl, Visit visit) {
    std::size_t pos = 0;
    while (fits(grpprl, pos, 2)) {
        std::uint16_t const sprm = read_u16(grpprl, pos);
        pos += 2;
        std::size_t size = operand_size(sprm);
        if (size == 0) {
            if (!fits(grpprl, pos, 1)) break;
            size = static_cast<unsigned char>(grpprl[pos]);
            ++pos;
        }
        if (!fits(grpprl, pos, size)) break;
        if (size > 0) visit(sprm, grpprl.substr(pos, size));
        pos += size;
    }
}

void apply_paragraph_sprms(std::string_view grpprl, ParaProps& props) {
    for_each_sprm(grpprl, [&](std::uint16_t sprm, std::string_view operand) {
        bool const on = operand[0] != 0;
        switch (sprm) {
            case kSprmInTable: props.in_table = on; break;
            case kSprmRowEnd: props.row_end = on; break;
            case kSprmInnerCell: props.inner_cell_end = on; break;
            case kSprmInnerRowEnd: props.inner_row_end = on; break;
            case kSprmDropCap: props.drop_cap = (static_cast<unsigned char>(operand[0]) & 0x07) != 0; break;
            default: break;
        }
    });
}

// The page numbers a bin table lists, each once (a page listed twice would
// only repeat its runs), and only those inside the stream.
template <typename ReadPage>
void for_each_page(std::string_view word, std::string_view plcf, ReadPage read_page) {
    if (plcf.size() < 4 || (plcf.size() - 4) % 8 != 0) return;
    std::size_t const count = (plcf.size() - 4) / 8;
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t const page = read_u32(plcf, (count + 1) * 4 + i * 4) & kPageNumberMask;
        if (!seen.insert(page).second || !fits(word, std::uint64_t{page} * kPageSize, kPageSize)) continue;
        read_page(word.substr(std::size_t{page} * kPageSize, kPageSize));
    }
}

}  // namespace

void apply_character_sprms(std::string_view grpprl, CharProps& props) {
    bool deleted = false, hidden = false;
    for_each_sprm(grpprl, [&](std::uint16_t sprm, std::string_view operand) {
        switch (sprm) {
            case kSprmDeleted: deleted = toggle_on(static_cast<unsigned char>(operand[0])); break;
            case kSprmHidden: hidden = toggle_on(static_cast<unsigned char>(operand[0])); break;
            case kSprmSpecial: props.special = toggle_on(static_cast<unsigned char>(operand[0])); break;
            case kSprmSymbol:
                props.symbol_font = read_u16(operand, 0);
                props.symbol = static_cast<char16_t>(read_u16(operand, 2));
                break;
            default: break;
        }
    });
    props.removed = deleted || hidden;
}

CharacterRuns::CharacterRuns(std::string_view word, std::string_view plcf) {
    for_each_page(word, plcf, [this](std::string_view page) { read_page(page); });
    std::stable_sort(runs_.begin(), runs_.end(), [](Run const& a, Run const& b) { return a.start < b.start; });
}

// A page: run boundaries (crun + 1 offsets), one byte per run giving the
// word offset of its properties, the properties, and crun in the last byte.
void CharacterRuns::read_page(std::string_view page) {
    std::size_t const runs = static_cast<unsigned char>(page[kPageSize - 1]);
    if (runs == 0 || (runs + 1) * 4 + runs > kPageSize - 1) return;
    for (std::size_t i = 0; i < runs; ++i) {
        Run run{read_u32(page, i * 4), read_u32(page, (i + 1) * 4), {}};
        if (run.end <= run.start) continue;
        std::size_t const offset = std::size_t{static_cast<unsigned char>(page[(runs + 1) * 4 + i])} * 2;
        if (offset != 0 && offset < kPageSize - 1) {
            std::size_t const size = static_cast<unsigned char>(page[offset]);
            std::size_t const available = kPageSize - 1 - (offset + 1);
            apply_character_sprms(page.substr(offset + 1, std::min(size, available)), run.props);
        }
        runs_.push_back(run);
    }
}

void CharacterRuns::seek(std::uint32_t fc) {
    auto const after = std::upper_bound(runs_.begin(), runs_.end(), fc,
                                        [](std::uint32_t value, Run const& r) { return value < r.start; });
    cursor_ = after == runs_.begin() ? 0 : static_cast<std::size_t>(after - runs_.begin() - 1);
}

CharProps const& CharacterRuns::at(std::uint32_t fc) {
    while (cursor_ < runs_.size() && runs_[cursor_].end <= fc) ++cursor_;
    if (cursor_ < runs_.size() && runs_[cursor_].start <= fc) return runs_[cursor_].props;
    return plain_;
}

ParagraphRuns::ParagraphRuns(std::string_view word, std::string_view plcf) {
    for_each_page(word, plcf, [this](std::string_view page) { read_page(page); });
    std::stable_sort(runs_.begin(), runs_.end(), [](Run const& a, Run const& b) { return a.start < b.start; });
}

// A page: paragraph boundaries (count + 1 offsets), then per paragraph a
// 13-byte entry whose first byte is the word offset of its properties: a
// length byte (in words, less one byte; or 0 and the length in the next
// byte), the style (two bytes), then the modifiers.
void ParagraphRuns::read_page(std::string_view page) {
    std::size_t const count = static_cast<unsigned char>(page[kPageSize - 1]);
    if (count == 0 || (count + 1) * 4 + count * kParagraphEntrySize > kPageSize - 1) return;
    for (std::size_t i = 0; i < count; ++i) {
        Run run{read_u32(page, i * 4), read_u32(page, (i + 1) * 4), {}};
        if (run.end <= run.start) continue;
        std::size_t const offset =
            std::size_t{static_cast<unsigned char>(page[(count + 1) * 4 + i * kParagraphEntrySize])} * 2;
        if (offset != 0 && offset + 1 < kPageSize - 1) {
            std::size_t size = static_cast<unsigned char>(page[offset]);
            std::size_t start = offset + 1;
            if (size == 0) {
                size = std::size_t{static_cast<unsigned char>(page[offset + 1])} * 2;
                start = offset + 2;
            } else {
                size = size * 2 - 1;
            }
            std::size_t const available = kPageSize - 1 - start;
            std::string_view const data = page.substr(start, std::min(size, available));
            if (data.size() > 2) apply_paragraph_sprms(data.substr(2), run.props);
        }
        runs_.push_back(run);
    }
}

ParaProps ParagraphRuns::at(std::uint32_t fc) const {
    auto const after = std::upper_bound(runs_.begin(), runs_.end(), fc,
                                        [](std::uint32_t value, Run const& r) { return value < r.start; });
    if (after == runs_.begin()) return {};
    Run const& run = *(after - 1);
    return fc < run.end ? run.props : ParaProps{};
}

// A count and a size of extra data (two bytes each), then per font a
// length byte (less one) and the font record, whose name (UTF-16, ending
// in NUL) starts at byte 40 of the entry.
std::vector<std::string> read_font_names(std::string_view table) {
    constexpr std::size_t kNameOffset = 40;
    std::vector<std::string> names;
    if (!fits(table, 0, 4)) return names;
    std::size_t const count = read_u16(table, 0);
    std::size_t pos = 4;
    for (std::size_t i = 0; i < count && fits(table, pos, 1); ++i) {
        std::size_t const size = std::size_t{static_cast<unsigned char>(table[pos])} + 1;
        if (!fits(table, pos, size)) break;
        std::string name;
        for (std::size_t at = pos + kNameOffset; at + 1 < pos + size; at += 2) {
            std::uint16_t const unit = read_u16(table, at);
            if (unit == 0) break;
            name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        names.push_back(std::move(name));
        pos += size;
    }
    return names;
}

}  // namespace cw::documents
