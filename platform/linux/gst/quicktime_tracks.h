#pragma once

// The length of a QuickTime (or MP4) movie's picture track, read from the
// movie's index without decoding anything: the media header of the first
// track whose handler is "vide".

#include <optional>
#include <string>

namespace cw::gst {

struct QuickTimeTracks {
    bool has_video { false };
    double video_seconds { 0 };
};

// None when the file is not a QuickTime movie with an index.
std::optional<QuickTimeTracks> read_quicktime_tracks(std::string const& path);

}
