#include "session_engine.h"

namespace cw::gst {

void SessionEngine::configure(bool running, PipelineSettings preview)
{
    m_running = running;
    m_preview = std::move(preview);
    if (!m_current)
        show_preview();
}

void SessionEngine::record(int id, PipelineSettings settings, TakeHandler on_end)
{
    m_waiting.push_back({ id, std::move(settings), std::move(on_end) });
    if (!m_current)
        start_next();
}

void SessionEngine::end_take(int id, TakeEnd reason)
{
    if (m_current && m_current->id == id) {
        if (m_pipeline)
            m_pipeline->finish(reason);
        return;
    }
    // Stopped before it could start: there is no file to finish.
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
        if (it->id == id) {
            auto take = std::move(*it);
            m_waiting.erase(it);
            take.on_end(TakeEnd::Failed, "The recording was stopped before it started");
            return;
        }
}

std::int64_t SessionEngine::recorded_ns(int id) const
{
    return m_current && m_current->id == id && m_pipeline ? m_pipeline->recorded_ns() : 0;
}

void SessionEngine::start_next()
{
    stop_pipeline();
    if (m_waiting.empty())
        return show_preview();
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_current->settings.preview = m_feed;
    std::string error;
    // The handler keeps the engine alive until the take is delivered, also
    // when its session is gone by then.
    m_pipeline = CapturePipeline::start(m_current->settings, m_worker,
        [self = shared_from_this()](TakeEnd reason, std::string const& why) { self->take_ended(reason, why); }, error);
    if (!m_pipeline)
        take_ended(TakeEnd::Failed, error);
}

void SessionEngine::take_ended(TakeEnd reason, std::string const& error)
{
    auto take = std::move(*m_current);
    m_current.reset();
    // The pipeline has stopped; it goes once this call is over.
    auto finished = std::move(m_pipeline);
    take.on_end(reason, error);
    m_worker.post([self = shared_from_this(), finished] {
        if (!self->m_current)
            self->start_next();
    });
}

void SessionEngine::show_preview()
{
    stop_pipeline();
    if (!m_running || !m_preview.video) {
        m_feed->clear();
        return;
    }
    auto settings = m_preview;
    settings.output_path.clear();
    settings.audio.reset();
    settings.preview = m_feed;
    std::string error;
    m_pipeline = CapturePipeline::start(settings, m_worker, [weak = weak_from_this()](TakeEnd, std::string const&) {
        // The camera failed (unplugged, say): no picture until the next
        // change of configuration.
        if (auto self = weak.lock())
            self->m_feed->clear();
    }, error);
}

void SessionEngine::stop_pipeline()
{
    if (m_pipeline)
        m_pipeline->abort();
    m_pipeline.reset();
}

}
