#pragma once

// One device: an application on a run loop, with its services already
// installed, a captured log and a finger on its screen. The headless driver
// builds it on the simulated platform (sim/sim_device.h); the live program
// builds it on the Linux platform. Everything here works the same on both:
//
//     Device& device = ...;
//     device.launch();
//     device.tap("startButton");
//
// The device knows no back end. What a back end delivers "on its own queue"
// reaches the main loop through `settle`, which a simulated platform
// overrides to drain its queue.

#include "app/application.h"
#include "platform/foundation/log.h"
#include "platform/ui/alert_controller.h"
#include "shell/touch_input.h"

#include <memory>
#include <string>

namespace cw {

class Device {
public:
    Device(RunLoop&, std::unique_ptr<Application>, std::shared_ptr<CapturedLogSink> log);
    virtual ~Device();
    Device(Device const&) = delete;
    Device& operator=(Device const&) = delete;

    void launch();

    RunLoop& loop() { return m_loop; }
    Application& app() { return *m_app; }
    AppContext& context() { return m_app->context(); }
    Defaults& store() { return context().defaults; }
    CapturedLogSink& log() { return *m_log; }

    // Lets everything the device's platform has delivered reach the
    // application. On virtual time it then runs the main queue until it is
    // quiet; a real-time loop runs by itself, and running the main queue
    // from inside a turn would run other work in the middle of this one.
    virtual void settle();
    // Whether the platform still holds deliveries for the application.
    virtual bool platform_quiet() const { return true; }

    Screen* top() const;
    template<typename T>
    T* top_as() const { return dynamic_cast<T*>(top()); }
    AlertController* alert() const { return dynamic_cast<AlertController*>(top()); }

    // Finds a view by outlet name on the top screen.
    View* find(std::string const& name) const;
    // Taps a button by outlet name on the top screen; false if there is none.
    bool tap(std::string const& name);
    // Answers the top alert; false if there is no alert or no such action.
    bool choose(std::string const& action_title);
    bool type_into_alert(size_t field, std::string const& text);
    // The presenter swipes the top sheet away (or presses Esc in the
    // browser). False when the top screen cannot be swiped away.
    bool swipe_away_sheet();
    // Picks the presented alert's action at `index`.
    bool choose_at(size_t index);
    // A key pressed while no text field has the focus, handed to the top
    // screen. True when the screen did something with it.
    bool press_key(std::string const& key);
    // The finger on the top screen (touch_input.h).
    TouchInput& touches() { return *m_touches; }

protected:
    // Runs the main queue until it is quiet, on virtual time only.
    void run_pending_on_virtual_time();
    // Ends the application before the platform its services stand on; a
    // device that owns its platform calls this first in its destructor.
    void end_application();

private:
    RunLoop& m_loop;
    std::shared_ptr<CapturedLogSink> m_log;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<TouchInput> m_touches;
};

}
