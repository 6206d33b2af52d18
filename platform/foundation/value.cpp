/*
 * Implements Value's lenient conversions, the storage-identity shortcut and the typed text
 * description used in logs and test messages. Every function switches on kind() and reads the
 * payload through the checked as_ accessors, so each branch only touches the alternative that kind
 * names. describe builds the whole text recursively into one ostringstream, and operator<< goes
 * through describe.
 */
#include "value.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace cw {

std::string_view kind_name(Kind kind)
{
    switch (kind) {
    case Kind::String: return "string";
    case Kind::Integer: return "integer";
    case Kind::Boolean: return "boolean";
    case Kind::Double: return "double";
    case Kind::Bytes: return "bytes";
    case Kind::List: return "list";
    case Kind::Record: return "record";
    }
    // Reached only for a Kind value outside the named enumerators, which the switch leaves
    // unmatched.
    return "unknown";
}

// Compares kinds first, then storage without reading content. Strings, bytes, lists and records
// compare their shared pointers, so two equal lists built apart give false, while two empty ones
// both hold no storage and give true. Doubles compare bit patterns, so 0.0 and -0.0 give false and
// a NaN matches an identical NaN.
bool Value::same_storage(Value const& other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::String: return std::get<SharedText>(m_data).same_storage(std::get<SharedText>(other.m_data));
    case Kind::Integer:
    case Kind::Boolean:
        return m_data == other.m_data;
    case Kind::Double: return std::bit_cast<std::uint64_t>(as_double()) == std::bit_cast<std::uint64_t>(other.as_double());
    case Kind::Bytes: return std::get<SharedBytes>(m_data).same_storage(std::get<SharedBytes>(other.m_data));
    case Kind::List: return std::get<SharedContainer<List>>(m_data).same_storage(std::get<SharedContainer<List>>(other.m_data));
    case Kind::Record: return std::get<SharedContainer<Record>>(m_data).same_storage(std::get<SharedContainer<Record>>(other.m_data));
    }
    return false;
}

std::int64_t Value::to_integer() const
{
    switch (kind()) {
    case Kind::Integer: return as_integer();
    case Kind::Boolean: return as_boolean() ? 1 : 0;
    // A double truncates toward zero, so 3.9 gives 3 and -3.9 gives -3.
    case Kind::Double: {
        double d = as_double();
        // NaN, the infinities and magnitudes from 9.2e18 up give 0, so the cast below only sees
        // values inside the int64 range.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return 0;
        return static_cast<std::int64_t>(d);
    }
    // strtoll reads a leading base-10 number and ignores the rest: "42abc" gives 42 and "abc"
    // gives 0.
    case Kind::String: return std::strtoll(as_string().c_str(), nullptr, 10);
    default: return 0;
    }
}

bool Value::to_boolean() const
{
    switch (kind()) {
    case Kind::Boolean: return as_boolean();
    case Kind::Integer: return as_integer() != 0;
    case Kind::Double: return as_double() != 0.0;
    case Kind::String: {
        auto const& s = as_string();
        if (s.empty())
            return false;
        // Only the first character counts: "YES", "true" and "12" are true, while "NO", "0" and
        // "-1" are false.
        char c = s[0];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default: return false;
    }
}

double Value::to_double() const
{
    switch (kind()) {
    case Kind::Double: return as_double();
    case Kind::Integer: return static_cast<double>(as_integer());
    case Kind::Boolean: return as_boolean() ? 1.0 : 0.0;
    // strtod reads a leading number: "2.5kg" gives 2.5, and text with no number gives 0.0.
    case Kind::String: return std::strtod(as_string().c_str(), nullptr);
    default: return 0.0;
    }
}

// The pointer aims into this value's record map, so it stays usable only while the value lives and
// is not changed.
Value const* Value::field(std::string const& key) const
{
    if (!is_record())
        return nullptr;
    auto const& record = as_record();
    auto it = record.find(key);
    return it == record.end() ? nullptr : &it->second;
}

// Recurses through lists and records with one stream. Records print in the map's ascending key
// order, e.g. record{a: integer 1, b: list[]}.
static void describe_into(std::ostringstream& out, Value const& value)
{
    switch (value.kind()) {
    case Kind::String: out << "string \"" << value.as_string() << '"'; break;
    case Kind::Integer: out << "integer " << value.as_integer(); break;
    case Kind::Boolean: out << "boolean " << (value.as_boolean() ? "YES" : "NO"); break;
    case Kind::Double: out << "double " << value.as_double(); break;
    case Kind::Bytes: out << "bytes(" << value.as_bytes().data.size() << ")"; break;
    case Kind::List: {
        out << "list[";
        bool first = true;
        for (auto const& element : value.as_list()) {
            out << (first ? "" : ", ");
            describe_into(out, element);
            first = false;
        }
        out << ']';
        break;
    }
    case Kind::Record: {
        out << "record{";
        bool first = true;
        for (auto const& [key, element] : value.as_record()) {
            out << (first ? "" : ", ") << key << ": ";
            describe_into(out, element);
            first = false;
        }
        out << '}';
        break;
    }
    }
}

std::ostream& operator<<(std::ostream& out, Value const& value)
{
    return out << describe(value);
}

std::string describe(Value const& value)
{
    std::ostringstream out;
    describe_into(out, value);
    return out.str();
}

}
