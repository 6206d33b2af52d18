/*
 * Opens movies as assets whose duration comes from the QuickTime track index when that can be
 * read, else from GstDiscoverer, and makes image generators that decode one frame per request to
 * JPEG. Each frame goes into the service's shared FrameStore under a name made of the file name
 * and frame number, and the returned Image refers to it only by that name, so the JPEG has to be
 * fetched from the store before it is evicted. GStreamer is initialised when the service is made.
 */
#include "media_service.h"

#include "platform/linux/gst/gst_init.h"
#include "platform/linux/gst/quicktime_tracks.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace cw::gst {

namespace {

// Every wait on a discoverer or a decoding pipeline gives up after this.
constexpr GstClockTime give_up = 5 * GST_SECOND;
constexpr int jpeg_quality = 85;

std::string uri_of(std::string const& path)
{
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    // A path GLib cannot turn into a URI gives an empty string, which read treats as not a movie.
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

class GstAsset final : public MediaAsset {
public:
    explicit GstAsset(std::string path)
        : path(std::move(path))
    {
        read();
    }
    MediaTime duration() const override { return m_duration; }
    std::string path;

private:
    void read()
    {
        // Takes are QuickTime movies: their picture track's length is in
        // the index. Other movies get the length of the whole.
        if (auto tracks = read_quicktime_tracks(path)) {
            // Floored to whole microseconds; a file with no picture track gets a valid duration of
            // 0.
            auto us = tracks->has_video ? static_cast<std::int64_t>(std::floor(tracks->video_seconds * 1e6)) : 0;
            m_duration = MediaTime::make(us, 1'000'000);
            return;
        }
        auto uri = uri_of(path);
        GstDiscoverer* discoverer = uri.empty() ? nullptr : gst_discoverer_new(give_up, nullptr);
        if (!discoverer)
            return;
        if (GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.c_str(), nullptr)) {
            // Any result but OK leaves the duration invalid, and the image generator then refuses
            // the asset.
            if (gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
                GList* videos = gst_discoverer_info_get_video_streams(info);
                // Microseconds: exact enough, and never rounded up past the
                // last frame.
                auto us = videos ? static_cast<std::int64_t>(gst_discoverer_info_get_duration(info) / GST_USECOND) : 0;
                m_duration = MediaTime::make(us, 1'000'000);
                gst_discoverer_stream_info_list_free(videos);
            }
            gst_discoverer_info_unref(info);
        }
        g_object_unref(discoverer);
    }

    MediaTime m_duration { MediaTime::invalid() };
};

// One decode: preroll, accurate seek, preroll again, take the JPEG.
class FrameGrab {
public:
    explicit FrameGrab(std::string const& uri)
    {
        // uridecodebin's pads appear only once the file is typed, and gst_parse_launch links them
        // to videoconvert then; sync=false lets the sink preroll without waiting on a clock.
        auto text = "uridecodebin name=source ! videoconvert ! jpegenc quality="
            + std::to_string(jpeg_quality) + " ! appsink name=sink sync=false";
        // A pipeline that cannot be built leaves both pointers null, which `at` reports as a
        // missing decoder.
        m_pipeline = gst_parse_launch(text.c_str(), nullptr);
        if (!m_pipeline)
            return;
        GstElement* source = gst_bin_get_by_name(GST_BIN(m_pipeline), "source");
        g_object_set(source, "uri", uri.c_str(), nullptr);
        gst_object_unref(source);
        m_sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
    }
    ~FrameGrab()
    {
        if (!m_pipeline)
            return;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        if (m_sink)
            gst_object_unref(m_sink);
        gst_object_unref(m_pipeline);
    }

    GstSample* at(GstClockTime time, std::string& error)
    {
        if (!m_pipeline || !m_sink) {
            error = "Cannot Decode: the decoder is missing";
            return nullptr;
        }
        // PAUSED prerolls the first frame; a file that cannot preroll is taken as not a movie.
        if (!settle(gst_element_set_state(m_pipeline, GST_STATE_PAUSED))) {
            error = "Cannot Open: the file is not a movie";
            return nullptr;
        }
        // Flush drops the prerolled frame; accurate decodes up to the asked time instead of
        // stopping at the nearest keyframe.
        auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
        if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, flags, static_cast<gint64>(time))
            || !settle(gst_element_get_state(m_pipeline, nullptr, nullptr, give_up))) {
            error = "Cannot Decode: no frame at that time";
            return nullptr;
        }
        // The caller owns the sample and unrefs it.
        GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(m_sink), give_up);
        if (!sample)
            error = "Cannot Decode: no frame at that time";
        return sample;
    }

private:
    bool settle(GstStateChangeReturn change)
    {
        // An asynchronous change is waited for up to give_up; NO_PREROLL, from live sources,
        // counts as settled.
        if (change == GST_STATE_CHANGE_ASYNC)
            change = gst_element_get_state(m_pipeline, nullptr, nullptr, give_up);
        return change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL;
    }

    GstElement* m_pipeline { nullptr };
    GstElement* m_sink { nullptr };
};

class GstImageGenerator final : public AssetImageGenerator {
public:
    GstImageGenerator(std::shared_ptr<GstAsset> asset, std::shared_ptr<FrameStore> frames)
        : m_asset(std::move(asset))
        , m_frames(std::move(frames))
    {
    }

    std::optional<Image> copy_image_at_time(MediaTime time, MediaTime* actual, std::string& error) override
    {
        if (!m_asset || !m_asset->duration().valid()) {
            error = "Cannot Open: the file is not a movie";
            return std::nullopt;
        }
        // A time past the asset's duration fails; a time equal to it is allowed and moved back
        // below.
        if (!time.valid() || time.seconds() < 0 || m_asset->duration() < time) {
            error = "Cannot Decode: no frame at that time";
            return std::nullopt;
        }
        // A time at the very end means the last frame, which starts a
        // little before it.
        auto end_ns = m_asset->duration().value * 1000 - 1'000'000;
        auto target = std::min<std::int64_t>(std::llround(time.seconds() * GST_SECOND), std::max<std::int64_t>(0, end_ns));
        FrameGrab grab(uri_of(m_asset->path));
        GstSample* sample = grab.at(static_cast<GstClockTime>(target), error);
        if (!sample)
            return std::nullopt;
        auto image = keep(sample, actual);
        gst_sample_unref(sample);
        if (!image)
            error = "Cannot Decode: the frame is empty";
        return image;
    }

private:
    std::optional<Image> keep(GstSample* sample, MediaTime* actual)
    {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstStructure const* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        int width = 0, height = 0, fps_n = 0, fps_d = 1;
        gst_structure_get_int(caps, "width", &width);
        gst_structure_get_int(caps, "height", &height);
        // A missing framerate leaves fps at 0 below, so every frame is then numbered 0.
        gst_structure_get_fraction(caps, "framerate", &fps_n, &fps_d);
        GstMapInfo map;
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
            return std::nullopt;
        std::string jpeg(reinterpret_cast<char const*>(map.data), map.size);
        gst_buffer_unmap(buffer, &map);

        // A frame without a timestamp counts as being at 0.
        auto pts = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : 0;
        if (actual)
            *actual = MediaTime::make(static_cast<std::int64_t>(pts / GST_USECOND), 1'000'000);
        double fps = fps_n > 0 && fps_d > 0 ? static_cast<double>(fps_n) / fps_d : 0;
        // The frame shown at that time (a frame clipped at the seek's start
        // carries the seek's time).
        auto frame = static_cast<long long>(std::floor(static_cast<double>(pts) / GST_SECOND * fps + 1e-6));
        // E.g. "frame:take.mov#45".
        auto name = "frame:" + std::filesystem::path(m_asset->path).filename().string() + "#" + std::to_string(frame);
        m_frames->keep(name, std::move(jpeg));
        return Image::named(name, Size { static_cast<double>(width), static_cast<double>(height) });
    }

    std::shared_ptr<GstAsset> m_asset;
    std::shared_ptr<FrameStore> m_frames;
};

}

void FrameStore::keep(std::string const& name, std::string jpeg)
{
    std::lock_guard lock(m_mutex);
    // Only new names join the order, so storing a name again replaces its JPEG but keeps its
    // place; once the capacity is passed, the oldest names are dropped first.
    if (m_frames.insert_or_assign(name, std::move(jpeg)).second)
        m_order.push_back(name);
    while (m_order.size() > m_capacity) {
        m_frames.erase(m_order.front());
        m_order.pop_front();
    }
}

std::optional<std::string> FrameStore::jpeg(std::string const& name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_frames.find(name);
    // Returns a copy made under the lock, so it stays valid after the frame is evicted.
    return it == m_frames.end() ? std::nullopt : std::optional(it->second);
}

GstMediaService::GstMediaService()
{
    ensure_gstreamer();
}

std::shared_ptr<MediaAsset> GstMediaService::asset_with_url(std::string const& file_url)
{
    return std::make_shared<GstAsset>(file_url);
}

std::unique_ptr<AssetImageGenerator> GstMediaService::image_generator_with_asset(std::shared_ptr<MediaAsset> asset)
{
    // An asset from another back end casts to null, and its generator answers every request with
    // "not a movie".
    return std::make_unique<GstImageGenerator>(std::dynamic_pointer_cast<GstAsset>(asset), m_frames);
}

}
