#pragma once

// What reading a document gives: a refusal with its reason, or, for a
// readable document with nothing visible in it, the empty text.

#include <string>

#include <gtest/gtest.h>

#include "platform/linux/documents/documents.h"

namespace cw::documents::testkit {

// The expected outcome of a readable document that holds no text.
inline constexpr char const* kReadsEmpty = "";

inline void expect_outcome(ExtractResult const& r, char const* error, std::string const& what) {
    if (*error == '\0') {
        EXPECT_TRUE(r.ok) << what << ": " << r.error;
        EXPECT_EQ(r.text, "") << what;
        return;
    }
    EXPECT_FALSE(r.ok) << what;
    EXPECT_EQ(r.error, error) << what;
}

}  // namespace cw::documents::testkit
