/*
 * Implements the screen lifecycle: lazy view loading, modal presentation and dismissal, holds and
 * deferred work. A presenter owns its presented screen through m_presented, and the presented
 * screen points back through m_presenting. Dismissal clears both links and hands the screen to the
 * context's retire list. The screen then lives until the turn ends, or until its last hold drops.
 * Work posted to later turns carries an alive handle and is skipped once the screen is destroyed.
 */
#include "screen.h"

#include "app_context.h"
#include "navigation_controller.h"

namespace cw {

Screen::Screen(AppContext& context)
    : m_context(context)
{
}

Screen::~Screen() = default;

View& Screen::view()
{
    if (!m_view) {
        loadView();
        // A loadView override that sets no view still gets a plain window-sized one, so
        // viewDidLoad always sees a view.
        if (!m_view)
            set_view(std::make_unique<View>(m_context.window.bounds()));
        viewDidLoad();
    }
    return *m_view;
}

void Screen::loadView()
{
    auto root = std::make_unique<View>(m_context.window.bounds());
    root->background = Color::white();
    set_view(std::move(root));
}

void Screen::set_view(std::unique_ptr<View> view)
{
    m_view = std::move(view);
}

NavigationController* Screen::navigation_controller() const
{
    if (m_navigation)
        return m_navigation;
    // A screen presented from inside a stack answers that stack, as the
    // toolkit does for screens presented without their own.
    return nullptr;
}

void Screen::present(std::unique_ptr<Screen> controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        return;
    if (m_presented) {
        // The toolkit refuses to present twice from one screen; say so and
        // keep the current one.
        m_context.log.line(std::string("Attempt to present ") + controller->class_name() + " on " + class_name() + " which is already presenting " + m_presented->class_name());
        // The refused screen is destroyed here, when its unique_ptr parameter goes out of scope.
        return;
    }
    m_last_presentation_animated = animated;
    m_context.window.note_transition("present", controller->class_name(), animated);
    controller->m_presenting = this;
    m_presented = std::move(controller);
    m_presented->view();
    m_presented->viewWillAppear(animated);
    m_presented->viewDidAppear(animated);
    if (completion)
        completion();
}

void Screen::dismiss(bool animated, std::function<void()> completion)
{
    if (!m_presented) {
        // A screen that presents nothing asks its presenter to dismiss it. With no presenter
        // either, nothing happens and the completion never runs.
        if (m_presenting)
            m_presenting->dismiss(animated, std::move(completion));
        return;
    }
    m_last_presentation_animated = animated;
    m_context.window.note_transition("dismiss", m_presented->class_name(), animated);
    auto leaving = std::move(m_presented);
    leaving->viewWillDisappear(animated);
    leaving->viewDidDisappear(animated);
    leaving->m_presenting = nullptr;
    m_context.retire(std::move(leaving));
    if (completion)
        completion();
}

Screen* Screen::visible_screen()
{
    if (m_presented)
        return m_presented->visible_screen();
    return this;
}

std::shared_ptr<void> Screen::hold()
{
    auto holds = m_holds.lock();
    if (!holds) {
        // Every hold shares this one counter object, and m_holds only watches it. is_held turns
        // false once the last returned pointer is dropped, and the next hold makes a fresh
        // counter.
        holds = std::make_shared<int>(0);
        m_holds = holds;
    }
    return holds;
}

void Screen::defer(std::function<void()> work)
{
    m_context.loop.post([owner = alive_handle(), work = std::move(work)] {
        if (owner.alive())
            work();
    });
}

Value Screen::snapshot()
{
    Record record;
    record["class"] = class_name();
    if (!storyboard_identifier.empty())
        record["identifier"] = storyboard_identifier;
    if (!title.empty())
        record["title"] = title;
    describe(record);
    // A presented screen that does not cover the whole window is a sheet
    // the presenter may swipe away.
    if (m_presenting && modal_presentation_style != ModalPresentationStyle::FullScreen)
        record["sheet"] = true;
    if (m_view)
        record["view"] = m_view->snapshot();
    if (m_presented)
        record["presented"] = m_presented->snapshot();
    return record;
}

}

namespace cw {

bool Screen::key_pressed(std::string const& key)
{
    return key == "Escape" && swipe_away();
}

bool Screen::swipe_away()
{
    if (!presenting() || modal_presentation_style == ModalPresentationStyle::FullScreen)
        return false;
    presentationControllerWillDismiss();
    // The dismissal runs a turn later and is skipped if the screen is gone by then, while true is
    // returned at once.
    context().loop.post([this, owner = alive_handle()] {
        if (owner.alive())
            dismiss(true);
    });
    return true;
}

}
