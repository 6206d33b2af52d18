#pragma once

// Short notices from the platform to the presenter, for troubles the
// product itself has no words for: no microphone to listen to, a library
// that cannot be saved. Each has a topic; a newer notice on a topic
// replaces the older, and clearing the topic takes it away. A front end
// shows whatever is current. Safe to use from any thread.

#include <map>
#include <mutex>
#include <string>

namespace cw {

class PlatformNotices {
public:
    void set(std::string const& topic, std::string text)
    {
        std::lock_guard lock(m_mutex);
        m_notices[topic] = std::move(text);
    }
    void clear(std::string const& topic)
    {
        std::lock_guard lock(m_mutex);
        m_notices.erase(topic);
    }
    std::map<std::string, std::string> current() const
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_notices;
};

}
