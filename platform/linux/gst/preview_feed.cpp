/*
 * One mutex guards the frame and the closed flag. publish, clear and close each change them under
 * the lock, then wake every waiter, so wait_for_newer returns on a newer sequence, on closing, or
 * at its timeout.
 */
#include "preview_feed.h"

namespace cw::gst {

PreviewFeed::Frame PreviewFeed::latest() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

PreviewFeed::Frame PreviewFeed::wait_for_newer(std::uint64_t after, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_closed || m_frame.sequence > after; });
    return m_frame;
}

void PreviewFeed::publish(std::string jpeg)
{
    {
        std::lock_guard lock(m_mutex);
        m_frame.jpeg = std::move(jpeg);
        ++m_frame.sequence;
    }
    m_changed.notify_all();
}

void PreviewFeed::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_frame.jpeg.clear();
        // Clearing also advances the sequence, so waiters see the empty frame as new.
        ++m_frame.sequence;
    }
    m_changed.notify_all();
}

void PreviewFeed::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

}
