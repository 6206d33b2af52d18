/*
 * Checks how Value compares and copies. Equality keeps each kind apart, compares lists by order
 * and compares records by field regardless of order. Copies share storage until one of them is
 * written, at any depth, and a write never shows in the other copy. Each test builds values,
 * changes them through as_list, as_record and field, and checks both == and same_storage.
 */
#include "platform/foundation/value.h"

#include <gtest/gtest.h>

using namespace cw;

TEST(Value, KindsNeverBlur)
{
    // Each row pairs two values with the result == must give. A bool never equals the integer 1,
    // an integer never equals the same double, and an empty string never equals empty Bytes.
    // Swapping list items changes equality; swapping record fields does not.
    struct Case {
        Value a, b;
        bool equal;
    } cases[] = {
        { Value(true), Value(std::int64_t { 1 }), false },
        { Value(std::int64_t { 2 }), Value(2.0), false },
        { Value(""), Value(Bytes {}), false },
        { Value(List {}), Value(Record {}), false },
        { Value("abc"), Value("ABC"), false },
        { Value("abc "), Value("abc"), false },
        { Value(List { 1, "a", true }), Value(List { 1, "a", true }), true },
        { Value(List { 1, "a" }), Value(List { "a", 1 }), false },
        { Value(Record { { "type", "Script" }, { "name", "A" } }), Value(Record { { "name", "A" }, { "type", "Script" } }), true },
        { Value(Record { { "scripts", List { Record { { "name", "x" } } } } }), Value(Record { { "scripts", List { Record { { "name", "y" } } } } }), false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << describe(c.a) << " vs " << describe(c.b);
}

TEST(Value, CopiesAreIndependent)
{
    Value original(List { Record { { "name", "A" } } });
    Value copy = original;
    // Writes through the copy's mutable accessors two levels down. Reading the original through
    // field afterwards shows the write stayed in the copy.
    copy.as_list()[0].as_record()["name"] = "B";
    EXPECT_EQ(original.as_list()[0].field("name")->as_string(), "A");
}

// Copies share storage until one is changed: the change never shows in the
// other copy, at any depth, and an unchanged copy still shares.
TEST(Value, SharedStorageIsCopiedOnChange)
{
    Value original(List { Record { { "scripts", List { "a", "b" } } }, std::string(5000, 't') });
    Value copy = original;
    EXPECT_TRUE(copy.same_storage(original));
    copy.as_list()[0].as_record()["scripts"].as_list().push_back("c");
    EXPECT_FALSE(copy.same_storage(original));
    EXPECT_EQ(original.as_list()[0].field("scripts")->as_list().size(), 2u);
    EXPECT_EQ(copy.as_list()[0].field("scripts")->as_list().size(), 3u);
    // The long string in the second slot was never written, so it still shares with the original's
    // string even though the list around it was copied.
    EXPECT_TRUE(copy.as_list()[1].same_storage(original.as_list()[1]));

    // A List taken out of a Value by copy is a plain container, so popping from it leaves the
    // Value's own list at two items.
    List plain = original.as_list();
    plain.pop_back();
    EXPECT_EQ(original.as_list().size(), 2u);
    // An empty list must still equal a fresh empty list, and a push on it must take effect like on
    // any other list.
    Value empty_list(List {});
    EXPECT_EQ(empty_list, Value(List {}));
    empty_list.as_list().push_back(1);
    EXPECT_EQ(empty_list, Value(List { 1 }));
}

// Byte strings share like strings: a copy is the same storage, and giving
// a copy new bytes leaves the original as it was.
TEST(Value, BytesAreSharedAndReadAsCopies)
{
    // Passing a length keeps the bytes after the embedded zero byte, which the C-string
    // constructor would cut off.
    Value original(Bytes { std::string("\x01\x00\xff colour archive", 19) });
    Value copy = original;
    EXPECT_TRUE(copy.same_storage(original));
    EXPECT_EQ(copy, original);
    // Assigning a new Value replaces the copy outright, so it no longer shares and the original
    // keeps its bytes.
    copy = Value(Bytes { "other" });
    EXPECT_EQ(original.as_bytes().data, std::string("\x01\x00\xff colour archive", 19));
    EXPECT_FALSE(copy.same_storage(original));
    EXPECT_EQ(Value(Bytes {}), Value(Bytes { "" }));
    EXPECT_NE(Value(Bytes { "a" }), Value(Bytes { "b" }));
}
