#pragma once

// A screen controller. It loads its view once, on first use, then runs
// `viewDidLoad`; each time it is shown it gets `viewWillAppear` and
// `viewDidAppear`, and when it is covered or removed the matching
// disappear calls. It can present another controller modally and owns what
// it presents. Navigation controllers (navigation_controller.h) own a stack
// of them.
//
// Controllers that leave the screen are not destroyed on the spot, because
// the call that removed them is usually still running inside them; the
// application context retires them and they die at the end of the turn.
// Work deferred to a later turn holds the controller weakly (`defer`), so it
// is simply skipped once the screen is gone.

#include "platform/foundation/alive_token.h"
#include "platform/foundation/value.h"
#include "platform/ui/view.h"

#include <functional>
#include <memory>
#include <string>

namespace cw {

class AppContext;
class NavigationController;

enum class ModalPresentationStyle { Automatic, FullScreen, Popover, FormSheet, OverCurrentContext };

class Screen {
public:
    explicit Screen(AppContext&);
    virtual ~Screen();
    Screen(Screen const&) = delete;
    Screen& operator=(Screen const&) = delete;

    AppContext& context() const { return m_context; }

    // Loads the view on first use.
    View& view();
    bool is_view_loaded() const { return m_view != nullptr; }

    // The toolkit's hooks, which screens override.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool) { }
    virtual void viewDidAppear(bool) { }
    virtual void viewWillDisappear(bool) { }
    virtual void viewDidDisappear(bool) { }
    // The window changed size; lay the view out again.
    virtual void viewWillLayoutSubviews() { }

    // The class name as the product knows it, e.g. "scriptViewController".
    virtual char const* class_name() const { return "Screen"; }
    // Screen-level state for snapshots beyond the view tree.
    virtual void describe(Record&) const { }

    // A key pressed while no text field has the focus (a hardware keyboard,
    // a presentation clicker). Screens with run controls give keys their
    // meaning; by default Esc swipes a presented sheet away. True when the
    // key did something.
    virtual bool key_pressed(std::string const& key);
    // The presenter swipes this presented sheet down: the platform
    // dismisses it without the screen's own close running. False when this
    // screen is not a sheet that can be swiped away.
    virtual bool swipe_away();
    // Told just before a swipe takes the sheet away.
    virtual void presentationControllerWillDismiss() { }

    std::string storyboard_identifier;
    std::string title;
    ModalPresentationStyle modal_presentation_style { ModalPresentationStyle::Automatic };

    NavigationController* navigation_controller() const;
    void set_navigation_controller(NavigationController* nav) { m_navigation = nav; }

    // Modal presentation. Never blocks: the presented screen appears at once
    // and the completion runs after it has appeared.
    void present(std::unique_ptr<Screen>, bool animated, std::function<void()> completion = {});
    // Dismisses what this controller presented, or, when it presents
    // nothing, dismisses this controller from its presenter.
    void dismiss(bool animated, std::function<void()> completion = {});
    Screen* presented() const { return m_presented.get(); }
    Screen* presenting() const { return m_presenting; }
    bool last_presentation_animated() const { return m_last_presentation_animated; }

    // The topmost controller shown from here: follows presented screens and
    // the top of navigation stacks.
    virtual Screen* visible_screen();

    // Runs `work` in a later main-queue turn, unless this screen is gone.
    void defer(std::function<void()> work);
    // Tells work that may outlive this screen whether it is still there.
    AliveHandle alive_handle() const { return m_alive.handle(); }
    std::weak_ptr<void> weak_token() const { return m_alive.handle().weak(); }
    // A hold keeps this screen alive after it has left the window, until the
    // last hold is dropped: work that goes on without the screen being shown
    // (an unanswered permission question, a run still scrolling) holds it.
    std::shared_ptr<void> hold();
    // Work of the screen's own that keeps it alive after it has left, for as
    // long as it goes on: checked at the end of every turn.
    virtual bool keeps_running() const { return false; }
    bool is_held() const { return !m_holds.expired() || keeps_running(); }

    Value snapshot();

protected:
    void set_view(std::unique_ptr<View>);

private:
    AppContext& m_context;
    std::unique_ptr<View> m_view;
    NavigationController* m_navigation { nullptr };
    std::unique_ptr<Screen> m_presented;
    Screen* m_presenting { nullptr };
    bool m_last_presentation_animated { false };
    AliveToken m_alive;
    std::weak_ptr<void> m_holds;
};

}
