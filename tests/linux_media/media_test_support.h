/*
 * Helpers that make test movies and then check them from outside the code under test. TempFolder
 * gives each test its own folder, which is deleted along with the folder object. make_movie writes
 * a short movie through a GStreamer pipeline, with no camera. probe runs ffprobe through
 * run_command and turns its JSON into a Probe. mean_brightness decodes one picture to grey levels.
 * Both GStreamer helpers call gst_init themselves, so callers need no setup first.
 */
#pragma once

// Shared by the GStreamer back-end tests: a temporary folder, what ffprobe
// says about a movie, the mean brightness of a movie's first picture, and
// making a small movie without a camera.

#include <nlohmann/json.hpp>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace cw::testing {

class TempFolder {
public:
    // mkdtemp fills in the XXXXXX in place with a unique name. If it fails, the path stays empty
    // and the destructor removes nothing.
    explicit TempFolder(std::string const& under = std::filesystem::temp_directory_path().string())
    {
        std::string pattern = under + "/cw-media-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            m_path = made;
    }
    ~TempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    std::string const& path() const { return m_path; }
    std::string file(std::string const& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Returns everything the command writes to standard output, read in 4096-byte chunks until end of
// file. status receives the exit code, or -1 when the command did not exit normally. It is left
// untouched if the pipe cannot be opened.
inline std::string run_command(std::string const& command, int* status = nullptr)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk;
        while (auto n = std::fread(chunk.data(), 1, chunk.size(), pipe))
            text.append(chunk.data(), n);
        int result = ::pclose(pipe);
        if (status)
            *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    return text;
}

// What ffprobe reads in a movie.
struct Probe {
    bool readable { false };
    std::string format;
    double duration { 0 };
    std::optional<nlohmann::json> video;
    std::optional<nlohmann::json> audio;

    double video_duration() const { return video ? std::stod(video->value("duration", "0")) : 0; }
    std::string frame_rate() const { return video ? video->value("r_frame_rate", "") : ""; }
};

inline Probe probe(std::string const& path)
{
    Probe result;
    // The path is put in single quotes for the shell. ffprobe's errors go to /dev/null, so only
    // its JSON reaches the parser.
    auto text = run_command("ffprobe -v error -show_streams -show_format -of json '" + path + "' 2>/dev/null");
    // Parsing without exceptions marks bad or empty output as discarded. The result then stays
    // unreadable, with every field at its default.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.contains("format"))
        return result;
    result.readable = true;
    result.format = json["format"].value("format_name", "");
    // ffprobe gives durations as strings, hence stod, with "0" used when the field is absent.
    result.duration = std::stod(json["format"].value("duration", "0"));
    // When a movie has several streams of one kind, the last one is kept.
    for (auto const& stream : json.value("streams", nlohmann::json::array())) {
        if (stream.value("codec_type", "") == "video")
            result.video = stream;
        if (stream.value("codec_type", "") == "audio")
            result.audio = stream;
    }
    return result;
}

// The mean of the grey levels (0 to 255) of a movie's picture at `seconds`.
inline std::optional<double> mean_brightness(std::string const& path, double seconds)
{
    gst_init(nullptr, nullptr);
    GstElement* pipeline = gst_parse_launch(
        "filesrc name=file ! decodebin ! videoconvert ! video/x-raw,format=GRAY8 ! appsink name=sink sync=false", nullptr);
    if (!pipeline)
        return std::nullopt;
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", path.c_str(), nullptr);
    gst_object_unref(file);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    std::optional<double> mean;
    // Pausing prerolls the pipeline, which must finish (within up to 5 s) before the seek. The
    // flushing, accurate seek then puts the picture at the given seconds into the sink's preroll.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    gst_element_seek_simple(pipeline, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        static_cast<gint64>(seconds * GST_SECOND));
    gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    // After a timeout, a missing sample or a failed map, the result stays empty. An empty buffer
    // gives 0.
    if (GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 5 * GST_SECOND)) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            double sum = 0;
            for (gsize i = 0; i < map.size; ++i)
                sum += map.data[i];
            mean = map.size ? sum / static_cast<double>(map.size) : 0;
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return mean;
}

// Writes a movie of `frames` test frames at 20 per second (and, when asked,
// a tone), as fast as the machine encodes: no camera, no waiting.
inline bool make_movie(std::string const& path, int frames, bool with_video = true, bool with_audio = true)
{
    gst_init(nullptr, nullptr);
    std::string text = "qtmux name=mux ! filesink name=file ";
    // key-int-max=40 puts a keyframe at least every 40 frames, which is two seconds at 20 per
    // second. The queues let the picture and sound branches feed qtmux independently.
    if (with_video)
        text += "videotestsrc num-buffers=" + std::to_string(frames)
            + " ! video/x-raw,width=640,height=480,framerate=20/1 ! x264enc speed-preset=ultrafast key-int-max=40 ! h264parse ! queue ! mux. ";
    if (with_audio)
        text += "audiotestsrc num-buffers=" + std::to_string(frames * 44100 / 20 / 1024)
            + " ! audio/x-raw,rate=44100,channels=1 ! avenc_aac ! aacparse ! queue ! mux. ";
    GstElement* pipeline = gst_parse_launch(text.c_str(), nullptr);
    if (!pipeline)
        return false;
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", path.c_str(), nullptr);
    gst_object_unref(file);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits up to 30 seconds for the end of the stream or an error. Only the end of the stream
    // counts as success, so a timeout or an error returns false.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

}
