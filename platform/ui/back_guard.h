#pragma once

// A screen that may hold the navigation bar's back control: when going back
// would lose something (typed text), it asks the presenter first and goes
// back itself once they agree.

namespace cw {

class BackGuard {
public:
    // True lets the navigation go back now; false when the screen asked
    // the presenter instead.
    virtual bool back_requested() = 0;

protected:
    ~BackGuard() = default;
};

}
