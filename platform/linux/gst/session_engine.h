#pragma once

// The worker-side half of a capture session. It decides which pipeline
// runs: none while the session is stopped, the live preview of the chosen
// camera while it runs without a take, and a take's pipeline (which feeds
// the preview too) while recording. A take that is asked for while the
// previous one is still being finished waits for it, so two takes never
// write at once.
//
// Every member runs on the worker thread.

#include "platform/linux/gst/capture_pipeline.h"

#include <deque>
#include <functional>
#include <memory>

namespace cw::gst {

class SessionEngine : public std::enable_shared_from_this<SessionEngine> {
public:
    using TakeHandler = std::function<void(TakeEnd, std::string const& error)>;

    SessionEngine(WorkerThread& worker, std::shared_ptr<PreviewFeed> feed)
        : m_worker(worker)
        , m_feed(std::move(feed))
    {
    }

    // The camera to show while no take runs (none for no picture), and
    // whether the session runs at all.
    void configure(bool running, PipelineSettings preview);
    // Records a take; `on_end` follows exactly once. `id` names the take for
    // `end_take`.
    void record(int id, PipelineSettings, TakeHandler on_end);
    void end_take(int id, TakeEnd);
    // How much of take `id` is recorded, in nanoseconds (0 until it runs).
    std::int64_t recorded_ns(int id) const;

private:
    struct Take {
        int id;
        PipelineSettings settings;
        TakeHandler on_end;
    };
    void start_next();
    void take_ended(TakeEnd, std::string const& error);
    void show_preview();
    void stop_pipeline();

    WorkerThread& m_worker;
    std::shared_ptr<PreviewFeed> m_feed;
    bool m_running { false };
    PipelineSettings m_preview;
    std::shared_ptr<CapturePipeline> m_pipeline;
    std::optional<Take> m_current;
    std::deque<Take> m_waiting;
};

}
