#pragma once

// One ceiling for every reader. A script is a few hundred kilobytes; 64 MiB
// of text is far past anything a presenter reads, and stopping there keeps a
// hostile file (a zip bomb, a .doc whose pieces all repeat the same text)
// from filling memory or keeping the reader busy for minutes.

#include <cstddef>
#include <exception>
#include <string>

namespace cw::documents {

inline constexpr std::size_t kMaxTextBytes = 64u * 1024 * 1024;

// Characters a reader may walk past, shown or not (hidden text, field
// instructions). Bounds the work of a file whose text is all hidden.
inline constexpr std::size_t kMaxWorkUnits = 128u * 1024 * 1024;

// Thrown from inside a reader when the text or the work passes its ceiling;
// the entry points turn it into messages::kTooLarge.
struct OutputTooLarge : std::exception {
    char const* what() const noexcept override { return "document output too large"; }
};

inline void check_text_size(std::string const& text) {
    if (text.size() > kMaxTextBytes) throw OutputTooLarge{};
}

}  // namespace cw::documents
