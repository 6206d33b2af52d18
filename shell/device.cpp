/*
 * Implements the device shell, which owns the application and a touch input aimed at whatever
 * screen is on top. Each user action acts on the top screen and then settles, so the application's
 * reaction has run before the caller looks. The actions are tap, choose, swipe and key press.
 * Typing into an alert does not settle.
 */
#include "device.h"

#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"

namespace cw {

Device::Device(RunLoop& loop, std::unique_ptr<Application> app, std::shared_ptr<CapturedLogSink> log)
    : m_loop(loop)
    , m_log(std::move(log))
    , m_app(std::move(app))
    , m_touches(std::make_unique<TouchInput>(m_loop, [this] { return top(); }))
{
}

Device::~Device()
{
    end_application();
}

void Device::end_application()
{
    // The touch input goes first because its callback reads `m_app` through `top()`.
    m_touches.reset();
    m_app.reset();
}

void Device::launch()
{
    m_app->launch();
    settle();
}

void Device::settle()
{
    run_pending_on_virtual_time();
}

void Device::run_pending_on_virtual_time()
{
    // A real-time loop is left alone; see the header's note on running the queue inside a turn.
    if (!m_loop.real_time())
        m_loop.run_pending();
}

Screen* Device::top() const
{
    // The result is null once the application has ended.
    return m_app ? m_app->context().window.visible_screen() : nullptr;
}

View* Device::find(std::string const& name) const
{
    auto* screen = top();
    return screen ? screen->view().find(name) : nullptr;
}

bool Device::tap(std::string const& name)
{
    // A view with that name that is not a button counts as not found.
    auto* button = dynamic_cast<Button*>(find(name));
    if (!button)
        return false;
    button->tap();
    settle();
    return true;
}

bool Device::choose(std::string const& action_title)
{
    auto* current = alert();
    if (!current || !current->choose(action_title))
        return false;
    settle();
    return true;
}

bool Device::choose_at(size_t index)
{
    auto* current = alert();
    if (!current || !current->choose_at(index))
        return false;
    settle();
    return true;
}

bool Device::swipe_away_sheet()
{
    auto* sheet = top();
    if (!sheet || !sheet->swipe_away())
        return false;
    settle();
    return true;
}

bool Device::press_key(std::string const& key)
{
    auto* screen = top();
    // The device settles even when the key was not handled, since the screen may still have posted
    // work.
    bool handled = screen && screen->key_pressed(key);
    settle();
    return handled;
}

bool Device::type_into_alert(size_t field, std::string const& text)
{
    auto* current = alert();
    return current && current->type_into(field, text);
}

}
