#pragma once

// Whether an object is still there, for work it hands out that may run
// after it has gone: a call posted to the main queue, a reply from another
// thread. The object holds an AliveToken as a member; the work captures an
// AliveHandle and asks `alive()` before it touches the object. Destroying
// the object destroys its token, and every handle then answers false.
//
// Only the object's own thread may rely on the answer staying true while it
// uses the object (the main thread, for screens); a handle says nothing
// about objects that are destroyed on other threads.

#include <memory>

namespace cw {

class AliveHandle {
public:
    AliveHandle() = default;

    bool alive() const { return !m_token.expired(); }
    // For interfaces that take the plain weak pointer.
    std::weak_ptr<void> weak() const { return m_token; }

private:
    friend class AliveToken;
    explicit AliveHandle(std::weak_ptr<void> token)
        : m_token(std::move(token))
    {
    }
    std::weak_ptr<void> m_token;
};

class AliveToken {
public:
    AliveToken() = default;
    // A copy would claim a second object is the first; a moved-from owner
    // would leave handles that outlive it.
    AliveToken(AliveToken const&) = delete;
    AliveToken& operator=(AliveToken const&) = delete;

    AliveHandle handle() const { return AliveHandle(m_token); }

private:
    std::shared_ptr<int> m_token { std::make_shared<int>(0) };
};

}
