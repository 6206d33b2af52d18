// RTF reader. Groups are tracked with an explicit stack rather than by
// recursion, so a file nested a hundred thousand groups deep costs memory in
// proportion to its size and never the call stack.
//
// 8-bit text (\'hh and raw bytes) is in the code page of the current font
// (\fcharset, \cpg) or of the document (\ansicpg, \mac, \pc); double-byte
// code pages are converted a character at a time through iconv.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/linux/documents/codepage.h"
#include "platform/linux/documents/cp1252.h"
#include "platform/linux/documents/documents.h"
#include "platform/linux/documents/messages.h"
#include "platform/linux/documents/readers.h"
#include "platform/linux/documents/result.h"
#include "platform/linux/documents/rtf_reader.h"
#include "platform/linux/documents/rtf_words.h"
#include "platform/linux/documents/symbol_fonts.h"
#include "platform/linux/documents/unicode.h"

namespace cw::documents {
namespace rtf {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ExtractResult RtfReader::read() {
    std::size_t const start = in_.find_first_not_of(" \t\r\n");
    fragment_ = !in_.substr(start).starts_with("{\\rtf");
    if (fragment_) groups_.push_back(Group{});
    pos_ = start;
    out_.reserve(in_.size() / 2);
    while (pos_ < in_.size() && !done_) {
        char const c = in_[pos_++];
        switch (c) {
            case '{': open_group(); break;
            case '}': close_group(); break;
            case '\\': read_control(); break;
            default: text_byte(static_cast<unsigned char>(c)); break;
        }
    }
    flush_bytes();
    body_text_.flush();
    shape_text_.flush();
    if (!shapes_.empty() && !out_.empty() && out_.back() != '\n') out_.push_back('\n');
    out_ += shapes_;
    return finish_paragraphs(std::move(out_));
}

void RtfReader::open_group() {
    groups_.push_back(groups_.empty() ? Group{} : groups_.back());
    fallback_left_ = 0;
    ignorable_ = false;
}

void RtfReader::close_group() {
    fallback_left_ = 0;
    ignorable_ = false;
    if (groups_.size() <= 1) {
        // Anything after the document's closing brace is not RTF; a stray
        // brace in a fragment is ignored.
        done_ = !fragment_;
        return;
    }
    groups_.pop_back();
}

void RtfReader::read_control() {
    if (pos_ >= in_.size()) return;
    if (is_letter(in_[pos_])) {
        read_control_word();
    } else {
        read_control_symbol(in_[pos_++]);
    }
}

void RtfReader::read_control_word() {
    std::size_t const start = pos_;
    while (pos_ < in_.size() && is_letter(in_[pos_])) ++pos_;
    std::string_view const word = in_.substr(start, pos_ - start);
    Parameter const param = read_parameter();
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
    apply(word, param);
}

Parameter RtfReader::read_parameter() {
    bool const negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && is_digit(in_[pos_ + 1]);
    if (negative) ++pos_;
    Parameter param;
    std::int64_t value = 0;
    while (pos_ < in_.size() && is_digit(in_[pos_])) {
        // Clamp instead of overflowing; no meaningful parameter is this big.
        value = value * 10 + (in_[pos_] - '0');
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max();
            param.overflow = true;
        }
        param.present = true;
        ++pos_;
    }
    param.value = static_cast<int>(negative ? -value : value);
    return param;
}

void RtfReader::read_control_symbol(char c) {
    if (c == '*') {
        ignorable_ = true;
        return;
    }
    if (c == '\'') {
        read_hex_byte();
        return;
    }
    if (swallowed_as_fallback() || !visible()) return;
    switch (c) {
        case '\\':
        case '{':
        case '}': emit(static_cast<unsigned char>(c)); break;
        case '~': emit(0x00A0); break;  // no-break space
        case '_': emit(U'-'); break;    // no-break hyphen
        case '\r':
        case '\n': emit(U'\n'); break;  // a backslash before a line break is \par
        case '\t': emit(U'\t'); break;
        default: break;  // \- optional hyphen, \| \: index marks
    }
}

void RtfReader::read_hex_byte() {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        int const digit = pos_ < in_.size() ? hex_value(in_[pos_]) : -1;
        if (digit < 0) return;
        value = value * 16 + digit;
        ++pos_;
    }
    if (swallowed_as_fallback() || !visible()) return;
    eight_bit(static_cast<unsigned char>(value));
}

void RtfReader::apply(std::string_view word, Parameter param) {
    bool const ignorable = std::exchange(ignorable_, false);
    auto const& table = rtf::control_words();
    auto const found = table.find(word);
    bool const known = found != table.end();
    if (known && found->second.action == Action::kBinary) {
        skip_binary(param);
        swallowed_as_fallback();
        return;
    }
    if (known && apply_font_table(found->second.action, param)) return;
    if (swallowed_as_fallback()) return;
    Action const action = known ? found->second.action : Action::kSkipGroup;
    bool const unicode_version = known && action == Action::kUnicodeVersion;
    bool const kept = known && (action == Action::kKeepGroup || action == Action::kShapeText);
    if (ignorable && !unicode_version && !kept) {
        group().skip = true;  // {\*\name ...}: a destination this reader need not know
        return;
    }
    if (!known || (group().skip && !unicode_version)) return;
    apply_known(found->second, param);
}

// Inside the font table only the font definitions count.
bool RtfReader::apply_font_table(Action action, Parameter param) {
    if (action == Action::kFontTable) {
        group().skip = true;
        group().font_table = true;
        return true;
    }
    if (groups_.empty() || !group().font_table) return false;
    if (param.present) {
        if (action == Action::kFont) fonts_.define(param.value);
        if (action == Action::kCharset) fonts_.set_charset(param.value);
        if (action == Action::kFontCodePage) fonts_.set_code_page(param.value);
    }
    return action == Action::kFont || action == Action::kCharset || action == Action::kFontCodePage;
}

void RtfReader::apply_known(ControlWord const& word, Parameter param) {
    bool const on = !param.present || param.value != 0;
    switch (word.action) {
        case Action::kSkipGroup:
        case Action::kUnicodeAlternate: group().skip = true; break;
        case Action::kKeepGroup: break;
        case Action::kShapeText:
            flush_bytes();
            group().shape_text = true;
            break;
        case Action::kUnicodeVersion:
            // {\upr{8-bit text}{\*\ud{Unicode text}}}: show the \ud group when
            // the group around \upr is shown.
            group().skip = groups_.size() >= 3 && groups_[groups_.size() - 3].skip;
            break;
        case Action::kParagraph:
            // A cell's paragraphs share its line; the row ends it. A drop
            // capital's paragraph belongs to the word it starts.
            if (visible() && !group().drop_cap) {
                if (group().in_table) {
                    emit(U' ');
                } else {
                    end_paragraph();
                }
            }
            break;
        case Action::kLine:
            if (visible()) emit(group().in_table ? U' ' : U'\n');
            break;
        case Action::kCell:
            if (visible()) {
                flush_bytes();
                ++pending_cells_;
            }
            break;
        case Action::kRow:
            if (visible()) {
                flush_bytes();
                pending_cells_ = 0;
                emit(U'\n');
            }
            break;
        case Action::kNestedRow:
            if (visible()) {
                flush_bytes();
                pending_cells_ = 0;
                emit(U' ');
            }
            break;
        case Action::kInTable: group().in_table = true; break;
        case Action::kDropCap: group().drop_cap = param.present && param.value > 0; break;
        case Action::kParagraphDefaults: group().in_table = group().drop_cap = false; break;
        case Action::kChar:
            if (visible()) emit(word.ch);
            break;
        case Action::kUnicode:
            if (!param.present) break;
            if (visible()) {
                if (param.overflow || param.value < -32768 || param.value > 65535) {
                    emit(kReplacementChar);
                } else {
                    emit_unit(static_cast<char16_t>(param.value & 0xFFFF));
                }
            }
            fallback_left_ = group().fallback_count;
            break;
        case Action::kFallbackCount:
            if (param.present) group().fallback_count = std::clamp(param.value, 0, 64);
            break;
        case Action::kHidden: group().hidden = on; break;
        case Action::kDeleted: group().deleted = on; break;
        case Action::kPlain: group().hidden = group().deleted = false; break;
        case Action::kFont:
            if (param.present) group().font = param.value;
            break;
        case Action::kDocumentCodePage:
            if (param.present) fonts_.set_document_code_page(param.value);
            break;
        case Action::kMac: fonts_.set_document_code_page(10000); break;
        case Action::kPc: fonts_.set_document_code_page(437); break;
        case Action::kPca: fonts_.set_document_code_page(850); break;
        case Action::kDefaultFont:
            if (param.present) fonts_.set_default_font(param.value);
            break;
        case Action::kFontTable:
        case Action::kCharset:
        case Action::kFontCodePage:
        case Action::kBinary: break;  // handled before
    }
}

void RtfReader::skip_binary(Parameter param) {
    if (!param.present || param.value <= 0) return;
    std::size_t const left = in_.size() - pos_;
    pos_ += std::min<std::size_t>(static_cast<std::size_t>(param.value), left);
}

void RtfReader::text_byte(unsigned char b) {
    if (b == '\r' || b == '\n') return;  // line breaks in the file are layout, not text
    if (swallowed_as_fallback() || !visible()) return;
    if (b == '\t') {
        emit(U'\t');
    } else if (b >= 0x80) {
        eight_bit(b);
    } else if (b >= 0x20) {
        // In a double-byte code page an ASCII byte can be a trail byte.
        if (!pending_bytes_.empty()) {
            pending_bytes_.push_back(static_cast<char>(b));
            return;
        }
        emit(b);
    }
}

int RtfReader::code_page() const { return fonts_.code_page(groups_.back().font); }

void RtfReader::eight_bit(unsigned char b) {
    int const page = code_page();
    if (page == kSymbolCodePage) {
        char32_t const ch = symbol_font_char("Symbol", b);
        if (ch != 0) emit(ch);
        return;
    }
    if (page == 1252 && pending_bytes_.empty()) {
        emit(cp1252_to_unicode(b));
        return;
    }
    if (!pending_bytes_.empty() && pending_code_page_ != page) flush_bytes();
    if (pending_bytes_.empty()) start_content();
    pending_code_page_ = page;
    pending_bytes_.push_back(static_cast<char>(b));
}

void RtfReader::flush_bytes() {
    if (pending_bytes_.empty()) return;
    text().flush();
    char const* name = iconv_name_for_codepage(pending_code_page_);
    if (name == nullptr || !append_in_encoding(target(), pending_bytes_, name)) append_cp1252(target(), pending_bytes_);
    pending_bytes_.clear();
}

// Text boxes met in the paragraph follow it.
void RtfReader::end_paragraph() {
    emit(U'\n');
    if (in_shape() || shapes_.empty()) return;
    shape_text_.flush();
    out_ += shapes_;
    if (out_.back() != '\n') out_.push_back('\n');
    shapes_.clear();
}

// After \uN the next \ucN characters are the substitute for readers without
// Unicode; they are dropped.
bool RtfReader::swallowed_as_fallback() {
    if (fallback_left_ == 0) return false;
    --fallback_left_;
    return true;
}

bool RtfReader::visible() const {
    if (groups_.empty()) return false;
    Group const& g = groups_.back();
    return !g.skip && !g.hidden && !g.deleted;
}

// Cell ends are written as tabs only once the row goes on, so a row never
// ends in tabs.
void RtfReader::start_content() {
    for (; pending_cells_ > 0; --pending_cells_) text().push_code_point(U'\t');
}

void RtfReader::emit(char32_t cp) {
    flush_bytes();
    if (cp == U'\n') {
        pending_cells_ = 0;
    } else {
        start_content();
    }
    text().push_code_point(cp);
}

void RtfReader::emit_unit(char16_t unit) {
    flush_bytes();
    start_content();
    text().push(unit);
}

}  // namespace rtf

ExtractResult read_rtf(std::string_view bytes) {
    if (is_blank(bytes)) return empty_document();
    if (Reader const reader = reader_for_content(bytes); reader != nullptr && reader != read_rtf) return reader(bytes);
    if (!rtf::looks_like_rtf(bytes)) return failure(messages::kNotRtf);
    return rtf::RtfReader(bytes).read();
}

}  // namespace cw::documents
