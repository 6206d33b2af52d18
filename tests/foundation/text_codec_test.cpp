// The foundation's shared small pieces: base64, the UTF-8 check and the
// alive token.

#include "platform/foundation/alive_token.h"
#include "platform/foundation/base64.h"
#include "platform/foundation/utf8.h"

#include <gtest/gtest.h>

#include <optional>

using namespace cw;

// Each vector is checked both ways. why carries the decoder's reason, so a failed decode prints
// it. The last input contains a zero byte, so it is built with an explicit length.
TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    std::pair<std::string, std::string> const cases[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" }, { std::string("\xff\x00\xfe", 3), "/wD+" },
    };
    for (auto const& [bytes, text] : cases) {
        EXPECT_EQ(base64(bytes), text);
        std::string why;
        EXPECT_EQ(decode_base64(text, why), std::optional<std::string>(bytes)) << text << ": " << why;
    }
}

// Each text breaks the strict form in one way: short, misplaced or excess padding, a trailing
// newline, nonzero leftover bits, or a character outside the standard alphabet. Every refusal must
// also set a reason.
TEST(Base64, RefusesAnythingButTheStrictForm)
{
    for (std::string_view text : { "Zg=", "Zm9v\n", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm-v" }) {
        std::string why;
        EXPECT_EQ(decode_base64(text, why), std::nullopt) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

// Well-formed here means shortest encoding, no surrogates, nothing past U+10FFFF, and no cut-off
// or stray continuation bytes.
TEST(Utf8, TellsWellFormedTextFromBytes)
{
    struct Case {
        char const* label;
        std::string bytes;
        bool valid;
    };
    Case const cases[] = {
        { "ascii", "plain", true },
        { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "overlong two bytes", "\xc0\xaf", false },
        { "overlong three bytes", "\xe0\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "past U+10FFFF", "\xf4\x90\x80\x80", false },
        { "cut short", "\xe2\x82", false },
        { "stray continuation", "\x80", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.label;
}

// A default handle is never alive. Once the owning token is destroyed, both the handle and its
// weak reference report that it is gone.
TEST(AliveToken, HandlesAnswerFalseOnceTheOwnerHasGone)
{
    AliveHandle never_set;
    EXPECT_FALSE(never_set.alive());
    auto owner = std::make_unique<AliveToken>();
    auto handle = owner->handle();
    auto weak = handle.weak();
    EXPECT_TRUE(handle.alive());
    owner.reset();
    EXPECT_FALSE(handle.alive());
    EXPECT_TRUE(weak.expired());
}
