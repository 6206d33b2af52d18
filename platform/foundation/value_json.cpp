/*
 * Turns a store, a map from names to Values, into an indented JSON document and reads such a
 * document back. Every value is written as a one-member object whose member name gives its kind
 * and whose member value carries the payload. The document wraps the map with a format name and
 * version, and the reader requires both. Writer recurses through lists and records, carrying a
 * depth that serves both the nesting cap and the indentation, plus a path such as values."a"[2]
 * for error messages. Parser is a recursive-descent reader over one string_view with a single
 * cursor; it keeps a matching path stack and records only the first failure, which message() turns
 * into a line, column and path.
 */
#include "value_json.h"

#include "base64.h"
#include "utf8.h"
#include "value_codec.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

namespace cw {

namespace {

// The reader refuses a document whose "format" string differs from this one, byte for byte.
constexpr std::string_view kFormatName = "cuewright-store";
// Written as a bare JSON number and compared by its text, so the reader accepts "1" but not "1.0"
// or "1e0".
constexpr int kFormatVersion = 1;

// ----------------------------------------------------------------- writer ---

// Appends `s`, which must be valid UTF-8, as a JSON string. Non-ASCII text
// stays as it is so scripts remain readable in the file.
void append_json_string(std::string& out, std::string_view s)
{
    // Unescaped stretches are copied in bulk: run marks where the current stretch began, and each
    // byte that needs escaping first flushes s[run, i). Every byte at or above 0x20 other than the
    // quote and the backslash passes through unchanged, including 0x7f and every byte of a
    // multi-byte sequence.
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto const c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(s.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xf]);
        }
        }
    }
    // Flushes the stretch after the last escaped byte, or all of s when nothing needed escaping.
    out.append(s.substr(run));
    out.push_back('"');
}

void append_double(std::string& out, double d)
{
    // Shortest text that reads back to the same double; "-0", "inf", "-inf"
    // and "nan" included.
    std::array<char, 64> buffer;
    auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
    // The text is quoted because JSON numbers have no spelling for infinities or NaN;
    // double_payload reads it back with from_chars.
    out.push_back('"');
    out.append(buffer.data(), result.ptr);
    out.push_back('"');
}

// Builds the JSON text in out. On failure, error holds a message with the path to the offending
// value and out is left partial, so it has to be discarded, as store_to_json does.
class Writer {
public:
    std::string out;
    std::string error;

    // depth counts the way kMaxValueDepth does: a value held directly in the store has depth 1,
    // and each list or record adds one for its elements. where is used only in messages.
    bool write_value(Value const& value, int depth, std::string const& where)
    {
        if (depth > kMaxValueDepth) {
            error = where + ": values nest deeper than " + std::to_string(kMaxValueDepth) + " levels";
            return false;
        }
        switch (value.kind()) {
        case Kind::String:
            // Bytes that are not valid UTF-8 cannot go into JSON text as they are, so such strings
            // are written under a separate kind name as base64 of their raw bytes; the reader
            // turns either form back into a string Value.
            if (is_valid_utf8(value.as_string())) {
                out += "{\"string\": ";
                append_json_string(out, value.as_string());
            } else {
                out += "{\"string-base64\": \"";
                append_base64(out, value.as_string());
                out.push_back('"');
            }
            out.push_back('}');
            return true;
        case Kind::Integer:
            // Written as quoted decimal text, which integer_payload reads back with from_chars
            // into exactly 64 bits; -5, for instance, becomes {"integer": "-5"}.
            out += "{\"integer\": \"";
            out += std::to_string(value.as_integer());
            out += "\"}";
            return true;
        case Kind::Boolean:
            out += value.as_boolean() ? "{\"boolean\": true}" : "{\"boolean\": false}";
            return true;
        case Kind::Double:
            out += "{\"double\": ";
            append_double(out, value.as_double());
            out.push_back('}');
            return true;
        case Kind::Bytes:
            out += "{\"bytes\": \"";
            append_base64(out, value.as_bytes().data);
            out += "\"}";
            return true;
        case Kind::List: {
            auto const& list = value.as_list();
            // An empty list stays on one line. Otherwise each element gets its own line, indented
            // one step deeper than the container's line (depth + 2 steps), and "]}" closes on a
            // line indented like the container's own line (depth + 1).
            if (list.empty()) {
                out += "{\"list\": []}";
                return true;
            }
            out += "{\"list\": [";
            bool first = true;
            std::size_t index = 0;
            for (auto const& element : list) {
                out += first ? "\n" : ",\n";
                first = false;
                indent(depth + 2);
                // Indices count from zero and increase before the recursion, so the third element
                // of values."a" reports as values."a"[2].
                if (!write_value(element, depth + 1, where + "[" + std::to_string(index++) + "]"))
                    return false;
            }
            out.push_back('\n');
            indent(depth + 1);
            out += "]}";
            return true;
        }
        case Kind::Record: {
            auto const& record = value.as_record();
            // Same layout as lists: an empty record stays on one line. Otherwise write_members
            // puts one field per line and ends with the newline that the closing braces follow.
            if (record.empty()) {
                out += "{\"record\": {}}";
                return true;
            }
            out += "{\"record\": {";
            // Passing depth + 1 indents the fields like list elements and gives each field value
            // the next nesting level.
            if (!write_members(record, depth + 1, where))
                return false;
            indent(depth + 1);
            out += "}}";
            return true;
        }
        }
        // Reached only if kind() answers something other than the seven kinds handled above.
        return false;
    }

    // Writes `"name": value` lines for each entry, each on its own line at
    // the indentation of `depth`, followed by a newline.
    bool write_members(std::map<std::string, Value> const& members, int depth, std::string const& where)
    {
        bool first = true;
        for (auto const& [name, element] : members) {
            out += first ? "\n" : ",\n";
            first = false;
            indent(depth + 1);
            // The path is built before the check so that a bad name can still be located;
            // quoted_for_message shows such a name as "?".
            std::string const here = where + "." + quoted_for_message(name);
            // Names cannot be escaped around the problem: JSON text holds only valid UTF-8, and
            // unlike string values a name has no base64 form.
            if (!is_valid_utf8(name)) {
                error = here + ": the name is not valid UTF-8 text";
                return false;
            }
            append_json_string(out, name);
            out += ": ";
            // Field values get the depth this call received, which the caller has already raised
            // by one for the enclosing record.
            if (!write_value(element, depth, here))
                return false;
        }
        out.push_back('\n');
        return true;
    }

    // Two spaces per step; depth 3 gives six spaces.
    void indent(int depth) { out.append(std::size_t(depth) * 2, ' '); }

    // Quotes a name for messages using JSON escaping; a name that is not valid UTF-8 is shown as
    // "?" so the messages themselves stay valid text.
    static std::string quoted_for_message(std::string const& name)
    {
        std::string q;
        append_json_string(q, is_valid_utf8(name) ? name : std::string("?"));
        return q;
    }
};

// ----------------------------------------------------------------- reader ---

class Parser {
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
        // A byte-order mark is harmless and some editors add one.
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    // The document must be one object whose members, in any order, are "format", "version" and
    // "values", each exactly once, with only whitespace after it. Answers the values map, or none
    // once the first error is recorded.
    std::optional<std::map<std::string, Value>> document()
    {
        skip_space();
        if (!expect('{', "the document to start with '{'"))
            return std::nullopt;
        bool have_format = false, have_version = false;
        std::optional<std::map<std::string, Value>> values;
        // Only three member names are allowed, so a linear search in a vector is enough to catch
        // repeats.
        std::vector<std::string> seen;
        if (!members([&](std::string const& name, std::size_t name_pos) -> bool {
                if (!note_unique(seen, name, name_pos))
                    return false;
                if (name == "format") {
                    // at remembers where the value begins, so a wrong format name is reported at
                    // its opening quote rather than after it.
                    std::size_t const at = m_pos;
                    auto format = string_token("the format name");
                    if (!format)
                        return false;
                    if (*format != kFormatName)
                        return fail_at(at, "this is not a Cuewright store file (format is " + Writer::quoted_for_message(*format) + ")");
                    have_format = true;
                    return true;
                }
                if (name == "version") {
                    std::size_t const at = m_pos;
                    auto number = number_token();
                    if (!number)
                        return false;
                    // Compared as text against "1": "2" gets the version message, and so does
                    // "1.0", even though it is the same number.
                    if (*number != std::to_string(kFormatVersion))
                        return fail_at(at, "store file version " + std::string(*number) + " is not one this program reads (it reads version " + std::to_string(kFormatVersion) + ")");
                    have_version = true;
                    return true;
                }
                if (name == "values") {
                    // The path starts at "values" so that errors inside read like values."a"[0],
                    // matching the paths Writer reports.
                    m_path.push_back("values");
                    // Store entries start at depth 1, the same count Writer uses, so a document
                    // the writer produced stays within the reader's cap.
                    values = typed_members(1);
                    m_path.pop_back();
                    return values.has_value();
                }
                // An unknown name fails at the name's own position.
                return fail_at(name_pos, "unknown member " + Writer::quoted_for_message(name) + " (expected \"format\", \"version\" and \"values\")");
            }))
            return std::nullopt;
        skip_space();
        // Anything other than whitespace after the closing brace, such as a second object, is
        // refused.
        if (m_pos != m_text.size()) {
            fail("unexpected text after the end of the document");
            return std::nullopt;
        }
        // Checked only after the whole text has parsed, so a syntax error anywhere is reported
        // before a missing member. When several members are missing, the first of format, version
        // and values is named.
        char const* missing = !have_format ? "format" : !have_version ? "version" : !values ? "values" : nullptr;
        if (missing) {
            fail(std::string("the document has no \"") + missing + "\" member");
            return std::nullopt;
        }
        return values;
    }

    // Lines and columns count from 1. Every byte other than a newline advances the column by one,
    // so a multi-byte UTF-8 character spans several columns and a '\r' counts as one.
    std::string message() const
    {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < m_error_pos && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string where;
        // Each path part carries its own separator ("values", ".\"a\"", "[2]"), so plain
        // concatenation yields values."a"[2].
        for (auto const& part : m_error_path)
            where += part;
        return "line " + std::to_string(line) + ", column " + std::to_string(column)
            + (where.empty() ? "" : " (in " + where + ")") + ": " + m_error;
    }

private:
    // Only the first failure is kept: its message, its position and a copy of m_path. The path has
    // to be copied now because the stack is popped as the recursion returns.
    bool fail_at(std::size_t pos, std::string message)
    {
        if (m_error.empty()) {
            m_error = std::move(message);
            m_error_pos = pos;
            m_error_path = m_path;
        }
        return false;
    }

    // Reports at the cursor, which for most checks is the byte that broke the rule.
    bool fail(std::string message) { return fail_at(m_pos, std::move(message)); }

    bool note_unique(std::vector<std::string>& seen, std::string const& name, std::size_t name_pos)
    {
        for (auto const& other : seen) {
            if (other == name)
                return fail_at(name_pos, "member " + Writer::quoted_for_message(name) + " appears twice");
        }
        seen.push_back(name);
        return true;
    }

    // Only the four JSON whitespace bytes are skipped; comments or any other spacing are syntax
    // errors.
    void skip_space()
    {
        while (m_pos < m_text.size()) {
            char const c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    // Bytes outside printable ASCII are shown by number, so a tab reads as "a byte of value 9" and
    // messages never embed raw control bytes or partial UTF-8.
    std::string describe_here() const
    {
        if (m_pos >= m_text.size())
            return "the end of the text";
        char const c = m_text[m_pos];
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return "a byte of value " + std::to_string(static_cast<unsigned char>(c));
        return std::string("'") + c + "'";
    }

    // Whitespace is skipped first, so a caller may stand anywhere before the expected character.
    bool expect(char c, char const* what)
    {
        skip_space();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return fail(std::string("expected ") + what + ", found " + describe_here());
    }

    // Reads the members of an object whose '{' has been consumed, through
    // the closing '}'. `on_member` is called with the cursor on the member's
    // value and must consume it.
    template<typename F>
    bool members(F&& on_member)
    {
        // {} is handled before the loop. After a comma another name must follow, so a trailing
        // comma, as in {"a": ..., }, fails with "expected a member name in quotes, found '}'".
        skip_space();
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            ++m_pos;
            return true;
        }
        while (true) {
            skip_space();
            // Taken after skipping whitespace, so name_pos is the name's opening quote; messages
            // about repeated or unknown names point there.
            std::size_t const name_pos = m_pos;
            auto name = string_token("a member name in quotes");
            if (!name)
                return false;
            if (!expect(':', "':' after the member name"))
                return false;
            skip_space();
            if (!on_member(*name, name_pos))
                return false;
            skip_space();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            return expect('}', "',' or '}' after the member");
        }
    }

    // An object of name -> typed value: the store itself or a record.
    std::optional<std::map<std::string, Value>> typed_members(int depth)
    {
        if (!expect('{', "'{' opening the set of named values"))
            return std::nullopt;
        std::map<std::string, Value> result;
        // Repeats are caught in the map being built. Because std::map orders its keys, the result
        // does not keep the file's order, and writing it again lists names in ascending byte
        // order.
        bool ok = members([&](std::string const& name, std::size_t name_pos) -> bool {
            if (result.contains(name))
                return fail_at(name_pos, "name " + Writer::quoted_for_message(name) + " appears twice");
            // Pushed only around the value, so errors in the name itself carry the enclosing path.
            m_path.push_back("." + Writer::quoted_for_message(name));
            auto value = typed_value(depth);
            m_path.pop_back();
            if (!value)
                return false;
            result.emplace(name, std::move(*value));
            return true;
        });
        if (!ok)
            return std::nullopt;
        return result;
    }

    // {"<kind>": <payload>}
    std::optional<Value> typed_value(int depth)
    {
        // The cap is checked before the value's '{' is read, so the error points at or just before
        // the first value past kMaxValueDepth.
        if (depth > kMaxValueDepth) {
            fail("values nest deeper than " + std::to_string(kMaxValueDepth) + " levels");
            return std::nullopt;
        }
        if (!expect('{', "'{' opening a typed value such as {\"string\": \"...\"}"))
            return std::nullopt;
        skip_space();
        // An empty object gets its own message rather than the generic one about a missing kind
        // name.
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            fail("a typed value needs exactly one member naming its kind, e.g. {\"integer\": \"3\"}");
            return std::nullopt;
        }
        // kind_pos keeps the name's position for the unknown-kind message.
        std::size_t const kind_pos = m_pos;
        auto kind = string_token("a kind name in quotes");
        if (!kind || !expect(':', "':' after the kind name"))
            return std::nullopt;
        skip_space();
        std::optional<Value> value;
        if (*kind == "string") {
            if (auto text = string_token("the text of a \"string\" in quotes"))
                value = Value(std::move(*text));
        } else if (*kind == "string-base64") {
            if (auto data = base64_token("string-base64"))
                value = Value(std::move(*data));
        } else if (*kind == "integer") {
            value = integer_payload();
        } else if (*kind == "boolean") {
            // The literal is matched as a prefix. Anything stuck to it, as in truex, is left for
            // the check for '}' below to refuse, with "found 'x'".
            if (m_text.substr(m_pos).starts_with("true")) {
                m_pos += 4;
                value = Value(true);
            } else if (m_text.substr(m_pos).starts_with("false")) {
                m_pos += 5;
                value = Value(false);
            } else {
                fail("a \"boolean\" is written true or false, found " + describe_here());
            }
        } else if (*kind == "double") {
            value = double_payload();
        } else if (*kind == "bytes") {
            if (auto data = base64_token("bytes"))
                value = Value(Bytes { std::move(*data) });
        } else if (*kind == "list") {
            value = list_payload(depth);
        } else if (*kind == "record") {
            // A record nests one level deeper than the value holding it. A list instead passes
            // depth on and lets list_payload add the level for each element.
            if (auto record = typed_members(depth + 1))
                value = Value(std::move(*record));
        } else {
            fail_at(kind_pos, "unknown kind " + Writer::quoted_for_message(*kind)
                    + " (expected string, integer, boolean, double, bytes, list or record)");
            return std::nullopt;
        }
        if (!value)
            return std::nullopt;
        skip_space();
        // A second member, as in {"integer": "1", "string": "x"}, gets a specific message instead
        // of the generic one about the closing brace.
        if (m_pos < m_text.size() && m_text[m_pos] == ',') {
            fail("a typed value holds exactly one member; found more after " + Writer::quoted_for_message(*kind));
            return std::nullopt;
        }
        if (!expect('}', "'}' closing the typed value"))
            return std::nullopt;
        return value;
    }

    // Empty brackets are handled before the loop. After a comma another value must follow, so a
    // trailing comma fails where typed_value expects '{'.
    std::optional<Value> list_payload(int depth)
    {
        if (!expect('[', "'[' opening the items of a \"list\""))
            return std::nullopt;
        List list;
        skip_space();
        if (m_pos < m_text.size() && m_text[m_pos] == ']') {
            ++m_pos;
            return Value(std::move(list));
        }
        while (true) {
            // The index is pushed before the element is read, so an error inside the third item
            // reports [2].
            m_path.push_back("[" + std::to_string(list.size()) + "]");
            auto element = typed_value(depth + 1);
            m_path.pop_back();
            if (!element)
                return std::nullopt;
            list.push_back(std::move(*element));
            skip_space();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (!expect(']', "',' or ']' after a list item"))
                return std::nullopt;
            return Value(std::move(list));
        }
    }

    // The digits arrive as a JSON string. from_chars takes an optional '-' but no '+' or spaces,
    // and must consume the whole text: "-42" gives -42, "007" gives 7, "9223372036854775808" is
    // out of range, and "4 2" is refused.
    std::optional<Value> integer_payload()
    {
        std::size_t const at = m_pos;
        auto text = string_token("the digits of an \"integer\" in quotes, e.g. \"42\"");
        if (!text)
            return std::nullopt;
        std::int64_t v = 0;
        char const* first = text->data();
        char const* last = first + text->size();
        auto const result = std::from_chars(first, last, v);
        if (result.ec == std::errc::result_out_of_range) {
            fail_at(at, "integer " + *text + " does not fit in 64 bits");
            return std::nullopt;
        }
        if (result.ec != std::errc() || result.ptr != last) {
            fail_at(at, "an \"integer\" must be decimal digits with an optional '-', found " + Writer::quoted_for_message(*text));
            return std::nullopt;
        }
        return Value(v);
    }

    std::optional<Value> double_payload()
    {
        std::size_t const at = m_pos;
        auto text = string_token("a \"double\" in quotes, e.g. \"2.5\"");
        if (!text)
            return std::nullopt;
        std::string_view digits = *text;
        bool negative = false;
        // General format reads decimals, exponents and the words inf and nan with an optional '-'.
        // It does not take a "0x" prefix, so the prefix is stripped here and hex mode is chosen,
        // with the leading sign remembered and applied afterwards.
        auto format = std::chars_format::general;
        // Hexadecimal floats ("0x1.8p+1") are accepted too: they are exact by
        // construction, which some people prefer when editing by hand.
        if (digits.starts_with("-0x") || digits.starts_with("-0X")) {
            negative = true;
            digits.remove_prefix(3);
            format = std::chars_format::hex;
        } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
            digits.remove_prefix(2);
            format = std::chars_format::hex;
        }
        double d = 0;
        char const* first = digits.data();
        char const* last = first + digits.size();
        std::from_chars_result result { first, std::errc::invalid_argument };
        // In hex mode from_chars would take a second sign after "0x"; the
        // sign belongs in front of the prefix only.
        bool const signed_twice = format == std::chars_format::hex && !digits.empty() && (digits.front() == '-' || digits.front() == '+');
        // When the sign is doubled, result keeps its invalid_argument and the text gets the
        // general format message below.
        if (!signed_twice)
            result = std::from_chars(first, last, d, format);
        // Overflow such as "1e999" is reported as out of range.
        if (result.ec == std::errc::result_out_of_range) {
            fail_at(at, "double " + *text + " is out of range (write \"inf\" for infinity)");
            return std::nullopt;
        }
        if (result.ec != std::errc() || result.ptr != last) {
            fail_at(at, "a \"double\" must be a number such as \"2.5\", \"-0\", \"1e-300\", \"0x1.8p+1\", \"inf\" or \"nan\", found "
                    + Writer::quoted_for_message(*text));
            return std::nullopt;
        }
        // The sign is applied by negation, so "-0x0p+0" yields -0.0. For "-0x1.8p+1" the stripped
        // digits "1.8p+1" read as 1.5 × 2 = 3, which negation makes -3.
        return Value(negative ? -d : d);
    }

    // Serves both "bytes" and "string-base64"; kind only names which one in the "expected"
    // message. A decoding error is reported at the opening quote, with decode_base64 supplying the
    // reason.
    std::optional<std::string> base64_token(char const* kind)
    {
        std::size_t const at = m_pos;
        auto text = string_token((std::string("the base64 text of \"") + kind + "\" in quotes").c_str());
        if (!text)
            return std::nullopt;
        std::string why;
        auto data = decode_base64(*text, why);
        if (!data)
            fail_at(at, why);
        return data;
    }

    // A JSON number, returned as its text; only "version" uses one.
    std::optional<std::string_view> number_token()
    {
        // Follows JSON number grammar: an optional '-', then either a single 0 or digits not
        // starting with 0, then an optional fraction and exponent. After a leading 0 it stops, so
        // "01" leaves "1" for the caller's next check to refuse.
        std::size_t const start = m_pos;
        auto digit_at = [&](std::size_t i) { return i < m_text.size() && m_text[i] >= '0' && m_text[i] <= '9'; };
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        if (!digit_at(m_pos)) {
            fail("expected a number, found " + describe_here());
            return std::nullopt;
        }
        if (m_text[m_pos] == '0') {
            ++m_pos;
        } else {
            while (digit_at(m_pos))
                ++m_pos;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            if (!digit_at(m_pos)) {
                fail("expected a digit after the decimal point");
                return std::nullopt;
            }
            while (digit_at(m_pos))
                ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (!digit_at(m_pos)) {
                fail("expected a digit in the exponent");
                return std::nullopt;
            }
            while (digit_at(m_pos))
                ++m_pos;
        }
        // The view points into m_text and stays valid as long as the text does.
        return m_text.substr(start, m_pos - start);
    }

    // Answers the decoded bytes of a quoted JSON string. Control bytes are refused, and each
    // non-ASCII sequence must be one utf8_sequence_length accepts, where 0 means invalid. At each
    // backslash the pending stretch is flushed, escape() decodes the escape, and run restarts at
    // the cursor.
    std::optional<std::string> string_token(char const* what)
    {
        skip_space();
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
            fail(std::string("expected ") + what + ", found " + describe_here());
            return std::nullopt;
        }
        ++m_pos;
        std::string out;
        std::size_t run = m_pos;
        while (true) {
            if (m_pos >= m_text.size()) {
                fail("the text ends inside a string");
                return std::nullopt;
            }
            auto const c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                // At the closing quote, the last stretch is flushed and the cursor steps past the
                // quote.
                out.append(m_text.substr(run, m_pos - run));
                ++m_pos;
                return out;
            }
            if (c < 0x20) {
                fail("a control character (byte " + std::to_string(c) + ") must be escaped inside a string");
                return std::nullopt;
            }
            if (c >= 0x80) {
                std::size_t const n = utf8_sequence_length(m_text, m_pos);
                if (n == 0) {
                    fail("the text is not valid UTF-8 here");
                    return std::nullopt;
                }
                m_pos += n;
                continue;
            }
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            out.append(m_text.substr(run, m_pos - run));
            if (!escape(out))
                return std::nullopt;
            run = m_pos;
        }
    }

    // Decodes the escape at the cursor (on the backslash) into `out`.
    bool escape(std::string& out)
    {
        // start keeps the backslash position so messages point at the beginning of the escape.
        std::size_t const start = m_pos;
        ++m_pos;
        if (m_pos >= m_text.size())
            return fail("the text ends inside a string");
        char const c = m_text[m_pos++];
        switch (c) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        // A non-ASCII byte after the backslash is shown as '?' so the message stays valid UTF-8.
        default: return fail_at(start, std::string("unknown escape \\") + (static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "?"));
        }
        auto unit = hex4();
        if (!unit)
            return false;
        std::uint32_t code_point = *unit;
        // A low surrogate on its own stands for no character and is refused.
        if (code_point >= 0xdc00 && code_point <= 0xdfff)
            return fail_at(start, "a \\u escape holds a lone low surrogate");
        if (code_point >= 0xd800 && code_point <= 0xdbff) {
            if (!m_text.substr(m_pos).starts_with("\\u"))
                return fail_at(start, "a \\u escape holds a high surrogate that no low surrogate follows");
            m_pos += 2;
            auto low = hex4();
            if (!low)
                return false;
            if (*low < 0xdc00 || *low > 0xdfff)
                return fail_at(start, "a \\u escape holds a high surrogate that no low surrogate follows");
            code_point = 0x10000 + ((code_point - 0xd800) << 10) + (*low - 0xdc00);
        }
        append_utf8(out, code_point);
        return true;
    }

    // Reads exactly four hex digits of either case, most significant first: "00e9" gives 0xe9. The
    // cursor moves only on success, and since m_pos never passes the end of the text, the length
    // test cannot wrap.
    std::optional<std::uint32_t> hex4()
    {
        if (m_text.size() - m_pos < 4) {
            fail("a \\u escape needs four hex digits");
            return std::nullopt;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char const c = m_text[m_pos + i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else {
                fail("a \\u escape needs four hex digits");
                return std::nullopt;
            }
            v = v << 4 | std::uint32_t(digit);
        }
        m_pos += 4;
        return v;
    }

    // The document text, viewed and not owned.
    std::string_view m_text;
    // Byte offset of the cursor into m_text.
    std::size_t m_pos { 0 };
    // Path parts pushed and popped around each nested value.
    std::vector<std::string> m_path;
    // The first failure's message, set once by fail_at.
    std::string m_error;
    std::size_t m_error_pos { 0 };
    std::vector<std::string> m_error_path;
};

}

// Writes format, version and values in that order, with each store entry at depth 1 on its own
// line; an empty store gives "values": {}. When a value nests past the cap or a name is not valid
// UTF-8, answers none and fills *error when given. The output ends with a newline.
std::optional<std::string> store_to_json(std::map<std::string, Value> const& store, std::string* error)
{
    Writer writer;
    writer.out += "{\n  \"format\": ";
    append_json_string(writer.out, kFormatName);
    writer.out += ",\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"values\": ";
    if (store.empty()) {
        writer.out += "{}";
    } else {
        writer.out += "{";
        if (!writer.write_members(store, 1, "values")) {
            if (error)
                *error = writer.error;
            return std::nullopt;
        }
        // write_members ended the last entry with a newline, so the closing brace goes two spaces
        // in, aligned under "values".
        writer.out += "  }";
    }
    writer.out += "\n}\n";
    return std::move(writer.out);
}

// Only the result, or on failure the message with its line, column and path, leaves the Parser.
std::optional<std::map<std::string, Value>> store_from_json(std::string_view text, std::string* error)
{
    Parser parser(text);
    auto store = parser.document();
    if (!store && error)
        *error = parser.message();
    return store;
}

}
