#pragma once

// Reading takes with GStreamer. An asset's duration is that of its
// picture track, read from a QuickTime movie's index (or, for other
// movies, GStreamer's discoverer's length of the whole) (zero for a take with sound only, so the
// gallery shows its placeholder), invalid for a file that is not a movie.
// A frame is found by an accurate seek, decoded and encoded as JPEG.
//
// The image handed back names its frame ("frame:<file name>#<frame
// number>"), as the simulated media service's do; the JPEG bytes behind
// that name are kept here, for whoever shows the image to fetch by name.
// The newest few hundred frames are kept.

#include "platform/services/media.h"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace cw::gst {

class FrameStore {
public:
    explicit FrameStore(std::size_t capacity = 256)
        : m_capacity(capacity)
    {
    }
    void keep(std::string const& name, std::string jpeg);
    std::optional<std::string> jpeg(std::string const& name) const;

private:
    std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_frames;
    std::deque<std::string> m_order;
};

class GstMediaService final : public MediaService {
public:
    GstMediaService();

    std::shared_ptr<MediaAsset> asset_with_url(std::string const& file_url) override;
    std::unique_ptr<AssetImageGenerator> image_generator_with_asset(std::shared_ptr<MediaAsset>) override;

    // The JPEG bytes of an image this service made, by its resource name;
    // none once it is no longer kept. Safe from any thread.
    std::optional<std::string> frame_jpeg(std::string const& resource) const { return m_frames->jpeg(resource); }

private:
    std::shared_ptr<FrameStore> m_frames { std::make_shared<FrameStore>() };
};

}
