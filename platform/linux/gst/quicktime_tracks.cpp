/*
 * Reads a movie's box tree through an ifstream. boxes lists one level between two offsets, child
 * picks the first box of a type, and payload reads at most a given count of a box's content bytes.
 * read_quicktime_tracks walks the top level to moov, then each trak to mdia. It takes the first
 * track whose hdlr names "vide" and whose mdhd parses, and turns that header's duration and
 * timescale into seconds.
 */
#include "quicktime_tracks.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace cw::gst {

namespace {

struct Box {
    // The box's four-character type, where its contents start (after an 8- or 16-byte header), and
    // the offset just past the box.
    std::string type;
    std::uint64_t payload_start { 0 };
    std::uint64_t end { 0 };
};

std::uint64_t big_endian(unsigned char const* bytes, int count)
{
    // Reads count bytes as an unsigned big-endian number: bytes 00 00 01 00 give 256.
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The boxes between `start` and `end` of the file, one level deep.
std::vector<Box> boxes(std::ifstream& file, std::uint64_t start, std::uint64_t end)
{
    std::vector<Box> found;
    // Each header needs at least 8 bytes. The walk stops at the first box that cannot be read or
    // that runs past end, and keeps the boxes found before it.
    for (auto at = start; at + 8 <= end;) {
        unsigned char header[16];
        // Resets the eof or fail state left by an earlier short read, so seekg and read work
        // again.
        file.clear();
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(reinterpret_cast<char*>(header), 8))
            break;
        std::uint64_t size = big_endian(header, 4);
        std::uint64_t header_size = 8;
        // A size of 1 means a 64-bit size follows the type; a size of 0 means the box runs to end.
        if (size == 1) {
            if (!file.read(reinterpret_cast<char*>(header + 8), 8))
                break;
            size = big_endian(header + 8, 8);
            header_size = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // A size smaller than its own header would leave at stuck or inside the header, so the
        // walk ends there.
        if (size < header_size || at + size > end)
            break;
        found.push_back({ std::string(reinterpret_cast<char*>(header + 4), 4), at + header_size, at + size });
        at += size;
    }
    return found;
}

std::vector<unsigned char> payload(std::ifstream& file, Box const& box, std::size_t at_most)
{
    // Never reads past the box: a 20-byte payload asked for 32 bytes reads 20, and gcount trims
    // further if the file is short.
    std::vector<unsigned char> bytes(std::min<std::uint64_t>(at_most, box.end - box.payload_start));
    file.clear();
    file.seekg(static_cast<std::streamoff>(box.payload_start));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

Box const* child(std::vector<Box> const& list, char const* type)
{
    for (auto const& box : list)
        if (box.type == type)
            return &box;
    return nullptr;
}

// Seconds of a media header ("mdhd"), version 0 or 1.
std::optional<double> media_seconds(std::vector<unsigned char> const& bytes)
{
    if (bytes.empty())
        return std::nullopt;
    // Version 0 puts the timescale after 4 version and flag bytes and two 32-bit times, so at 12,
    // with a 4-byte duration; version 1 uses 64-bit times, so 20 and 8. Example: a timescale of
    // 600 and a duration of 3000 give 5 seconds.
    bool wide = bytes[0] == 1;
    std::size_t timescale_at = wide ? 20 : 12;
    std::size_t duration_size = wide ? 8 : 4;
    if (bytes.size() < timescale_at + 4 + duration_size)
        return std::nullopt;
    auto timescale = big_endian(&bytes[timescale_at], 4);
    auto duration = big_endian(&bytes[timescale_at + 4], static_cast<int>(duration_size));
    // A zero timescale gives none instead of dividing by zero.
    if (timescale == 0)
        return std::nullopt;
    return static_cast<double>(duration) / static_cast<double>(timescale);
}

}

std::optional<QuickTimeTracks> read_quicktime_tracks(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // tellg at the end gives the file length, so the top-level walk covers the whole file.
    file.seekg(0, std::ios::end);
    auto size = static_cast<std::uint64_t>(file.tellg());
    auto top = boxes(file, 0, size);
    // The file counts as a movie only when its first top-level box is one of these four types.
    if (top.empty() || (top.front().type != "ftyp" && top.front().type != "moov" && top.front().type != "mdat" && top.front().type != "wide"))
        return std::nullopt;
    auto const* movie = child(top, "moov");
    if (!movie)
        return std::nullopt;
    QuickTimeTracks tracks;
    for (auto const& track : boxes(file, movie->payload_start, movie->end)) {
        if (track.type != "trak")
            continue;
        auto track_boxes = boxes(file, track.payload_start, track.end);
        auto const* media = child(track_boxes, "mdia");
        if (!media)
            continue;
        auto media_boxes = boxes(file, media->payload_start, media->end);
        auto const* handler = child(media_boxes, "hdlr");
        auto const* header = child(media_boxes, "mdhd");
        if (!handler || !header)
            continue;
        // The handler type is at bytes 8 to 11 of the hdlr contents, after the version, flags and
        // a 4-byte field.
        auto handler_bytes = payload(file, *handler, 12);
        if (handler_bytes.size() < 12 || std::string(handler_bytes.begin() + 8, handler_bytes.end()) != "vide")
            continue;
        // A video track whose mdhd does not parse is skipped and the next is tried; the first
        // success ends the loop.
        if (auto seconds = media_seconds(payload(file, *header, 32))) {
            tracks.has_video = true;
            tracks.video_seconds = *seconds;
            break;
        }
    }
    // A movie with no usable video track still gives a value, with has_video false and zero
    // seconds.
    return tracks;
}

}
