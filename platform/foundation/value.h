#pragma once

// A Value is one typed entry of the defaults store: a string, a signed 64-bit
// integer, a boolean, a double, a byte string, a list or a record. Lists and
// records nest. Kinds never blur: a boolean true is not the integer 1, and the
// integer 2 is not the double 2.0. Equality is structural ("record equality"):
// lists compare element by element, records key by key, strings exactly.
//
// Values behave as plain C++ values: whatever the store hands back can be
// changed freely without touching the store. Underneath, strings, bytes,
// lists and records are shared between copies: strings and bytes are
// immutable, and a list or record is copied the moment it is changed through
// a value that shares it (copy on write). So copying the library's lists
// copies pointers, not megabytes of text and tens of thousands of records.
// Hold the reference that as_list() or as_record() hands out only while
// changing that value: a copy made of the value in between would see the
// changes too.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace cw {

class Value;

using List = std::vector<Value>;
using Record = std::map<std::string, Value>;

// A byte string, kept apart from text so that the two kinds never mix.
struct Bytes {
    std::string data;
    bool operator==(Bytes const&) const = default;
};

enum class Kind { String, Integer, Boolean, Double, Bytes, List, Record };

// The immutable, shared content of a string or bytes value: copies share
// one storage, so a list of texts copies pointers, not text. An empty one
// needs no storage.
template<typename T>
class SharedImmutable {
public:
    SharedImmutable() = default;
    explicit SharedImmutable(T content)
        : m_content(empty_content(content) ? nullptr : std::make_shared<T const>(std::move(content)))
    {
    }
    // Content whose storage something else keeps alive, e.g. one block for
    // all the strings read from one stored piece.
    explicit SharedImmutable(std::shared_ptr<T const> content)
        : m_content(std::move(content))
    {
    }
    T const& get() const
    {
        static T const empty;
        return m_content ? *m_content : empty;
    }
    // Whether both share one storage: then they are equal without a look at
    // the content.
    bool same_storage(SharedImmutable const& other) const { return m_content == other.m_content; }
    bool operator==(SharedImmutable const& other) const { return m_content == other.m_content || get() == other.get(); }

private:
    static bool empty_content(std::string const& s) { return s.empty(); }
    static bool empty_content(Bytes const& b) { return b.data.empty(); }
    std::shared_ptr<T const> m_content;
};

using SharedText = SharedImmutable<std::string>;
using SharedBytes = SharedImmutable<Bytes>;

std::string_view kind_name(Kind);

// The shared storage of a list or record, copied on first change.
template<typename T>
class SharedContainer {
public:
    SharedContainer() = default;
    explicit SharedContainer(T content)
        : m_content(content.empty() ? nullptr : std::make_shared<T>(std::move(content)))
    {
    }
    T const& get() const
    {
        static T const empty;
        return m_content ? *m_content : empty;
    }
    T& change()
    {
        if (!m_content)
            m_content = std::make_shared<T>();
        else if (m_content.use_count() > 1)
            m_content = std::make_shared<T>(*m_content);
        return *m_content;
    }
    bool same_storage(SharedContainer const& other) const { return m_content == other.m_content; }
    bool operator==(SharedContainer const& other) const { return m_content == other.m_content || get() == other.get(); }

private:
    std::shared_ptr<T> m_content;
};

class Value {
public:
    Value() : m_data(SharedText {}) { }
    Value(std::string s) : m_data(SharedText(std::move(s))) { }
    Value(char const* s) : m_data(SharedText(std::string(s))) { }
    Value(std::string_view s) : m_data(SharedText(std::string(s))) { }
    Value(std::int64_t i) : m_data(i) { }
    Value(int i) : m_data(std::int64_t { i }) { }
    Value(bool b) : m_data(b) { }
    Value(double d) : m_data(d) { }
    Value(Bytes b) : m_data(SharedBytes(std::move(b))) { }
    explicit Value(SharedText s) : m_data(std::move(s)) { }
    explicit Value(SharedBytes b) : m_data(std::move(b)) { }
    Value(List l) : m_data(SharedContainer<List>(std::move(l))) { }
    Value(Record r) : m_data(SharedContainer<Record>(std::move(r))) { }

    Kind kind() const { return static_cast<Kind>(m_data.index()); }

    bool is_string() const { return kind() == Kind::String; }
    bool is_integer() const { return kind() == Kind::Integer; }
    bool is_boolean() const { return kind() == Kind::Boolean; }
    bool is_double() const { return kind() == Kind::Double; }
    bool is_bytes() const { return kind() == Kind::Bytes; }
    bool is_list() const { return kind() == Kind::List; }
    bool is_record() const { return kind() == Kind::Record; }

    // Checked accessors: calling the wrong one is a programming error and
    // throws std::bad_variant_access.
    std::string const& as_string() const { return std::get<SharedText>(m_data).get(); }
    std::int64_t as_integer() const { return std::get<std::int64_t>(m_data); }
    bool as_boolean() const { return std::get<bool>(m_data); }
    double as_double() const { return std::get<double>(m_data); }
    Bytes const& as_bytes() const { return std::get<SharedBytes>(m_data).get(); }
    List const& as_list() const { return std::get<SharedContainer<List>>(m_data).get(); }
    Record const& as_record() const { return std::get<SharedContainer<Record>>(m_data).get(); }
    // For changing the list or record in place (see the note above).
    List& as_list() { return std::get<SharedContainer<List>>(m_data).change(); }
    Record& as_record() { return std::get<SharedContainer<Record>>(m_data).change(); }

    // Lenient readers used where the store's callers want "a number" or
    // "a flag" the way the platform store hands them out.
    std::int64_t to_integer() const;
    bool to_boolean() const;
    double to_double() const;

    // Record field lookup; none when this is not a record or lacks the key.
    Value const* field(std::string const& key) const;

    bool operator==(Value const& other) const { return m_data == other.m_data; }

    // Whether the two are known equal without comparing content: the same
    // shared string, list or record, or equal scalars. False says nothing.
    bool same_storage(Value const& other) const;

private:
    std::variant<SharedText, std::int64_t, bool, double, SharedBytes, SharedContainer<List>, SharedContainer<Record>> m_data;
};

// A short typed description, e.g. `list[string "a", integer 3]`, for logs and
// test failure messages.
std::string describe(Value const&);
std::ostream& operator<<(std::ostream&, Value const&);

}
