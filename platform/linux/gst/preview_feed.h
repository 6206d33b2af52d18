#pragma once

// The live preview's pictures: the newest JPEG frame of the running camera,
// a few times a second. The capture pipeline publishes into it from a
// streaming thread; whoever shows the preview (the page's MJPEG stream, for
// one) reads the newest frame, or waits for the next one, from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace cw::gst {

class PreviewFeed {
public:
    struct Frame {
        std::string jpeg; // empty while no camera runs
        std::uint64_t sequence { 0 }; // grows with every published frame
    };

    Frame latest() const;
    // The newest frame once its sequence is past `after`, or whatever is
    // newest when `timeout` runs out (or the feed is closed).
    Frame wait_for_newer(std::uint64_t after, std::chrono::milliseconds timeout) const;

    void publish(std::string jpeg);
    // The camera stopped: no picture until the next one starts.
    void clear();
    // Wakes every waiter for good, for a server that is shutting down.
    void close();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Frame m_frame;
    bool m_closed { false };
};

}
