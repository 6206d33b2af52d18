/*
 * Drives one simulated finger through the UI. It can tap buttons, switches, segmented controls and
 * steppers, work tap, long-press and pan recognisers, and scroll text views, scroll views and
 * grids. TouchInput keeps the touched view as an index path from its screen's root plus the view's
 * name, and finds it again on every event, so a touch whose screen has died or whose view has
 * moved or been renamed is cancelled. down starts a press and arms a long-press timer, move past
 * slop hands the touch to a pan recogniser or a scrolling view, and up or cancel end it through
 * finish.
 */
#include "touch_input.h"

#include "platform/ui/collection_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/stepper.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cw {

// An empty path answers root itself; {0, 2} is the third subview of root's first subview, and any
// index past the end answers null.
View* view_at_path(View& root, std::vector<size_t> const& path)
{
    View* view = &root;
    for (auto index : path) {
        if (index >= view->subviews().size())
            return nullptr;
        view = view->subviews()[index].get();
    }
    return view;
}

// The linear part of a transform, undone. A transform that flattens the view
// (determinant 0) cannot be undone; the vector then stays as it was.
static Point undo_linear(AffineTransform const& t, Point v)
{
    // For a scale of 2 (a = d = 2, b = c = 0) the determinant is 4, and the vector (4, 2) becomes
    // (2, 1).
    double det = t.a * t.d - t.b * t.c;
    if (std::abs(det) < 1e-12)
        return v;
    return { (t.d * v.x - t.c * v.y) / det, (-t.b * v.x + t.a * v.y) / det };
}

Point window_vector_to_view(View const& view, Point vector)
{
    // The transforms of the view and its ancestors are undone from the root down to the view,
    // linear parts only, since a vector has no position; a root flipped vertically (d = -1) turns
    // a window drag of (0, 10) into (0, -10).
    std::vector<View const*> chain;
    for (View const* v = &view; v; v = v->superview())
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        vector = undo_linear((*it)->transform, vector);
    return vector;
}

Point window_point_to_view(View const& view, Point point)
{
    // Only the view's root-space origin is subtracted; unlike window_vector_to_view, transforms
    // are not undone.
    auto origin = view.convert_to_root({});
    return { point.x - origin.x, point.y - origin.y };
}

static double distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

static Point difference(Point a, Point b)
{
    return { a.x - b.x, a.y - b.y };
}

// The nearest enabled recogniser of a kind, from the touched view upwards.
static GestureRecognizer* find_recognizer(View* view, GestureRecognizer::Type type)
{
    for (; view; view = view->superview()) {
        for (auto const& recognizer : view->gesture_recognizers()) {
            if (recognizer->type == type && recognizer->enabled)
                return recognizer.get();
        }
    }
    return nullptr;
}

// What a finger scrolls: text views, scroll views (tables too) and grids,
// each within its own range.
Point scroll_offset(View& view)
{
    if (auto* text = dynamic_cast<TextView*>(&view))
        return text->content_offset();
    if (auto* scroll = dynamic_cast<ScrollView*>(&view))
        return scroll->content_offset();
    if (auto* grid = dynamic_cast<CollectionView*>(&view))
        return grid->content_offset();
    return {};
}

bool is_scrollable(View const& view)
{
    if (auto const* scroll = dynamic_cast<ScrollView const*>(&view))
        return scroll->scroll_enabled;
    return dynamic_cast<TextView const*>(&view) || dynamic_cast<CollectionView const*>(&view);
}

void user_scroll(View& view, Point offset)
{
    if (auto* text = dynamic_cast<TextView*>(&view)) {
        // A text view scrolls only vertically, from 0 to its content height less its frame height.
        // With content 1000 and frame 400 the limit is 600, so 700 becomes 600 and -50 becomes 0,
        // and content shorter than the frame cannot scroll.
        double limit = std::max(0.0, text->content_size().height - text->frame.size.height);
        text->set_content_offset({ 0, std::clamp(offset.y, 0.0, limit) });
    } else if (auto* scroll = dynamic_cast<ScrollView*>(&view)) {
        scroll->user_scroll_to(offset);
    } else if (auto* grid = dynamic_cast<CollectionView*>(&view)) {
        grid->user_scroll_to(offset);
    }
}

// The nearest control a tap works, from the touched view upwards: a button
// taps, a switch flips, a segmented control selects the segment under the
// finger and a stepper steps down on its left half and up on its right.
static bool tap_control(View* view, Point window_point)
{
    for (; view; view = view->superview()) {
        if (auto* button = dynamic_cast<Button*>(view)) {
            button->tap();
            return true;
        }
        if (auto* toggle = dynamic_cast<Switch*>(view)) {
            toggle->user_toggle();
            return true;
        }
        auto local = window_point_to_view(*view, window_point);
        // The finger's segment is its x over the segment width, clamped: 300 wide with 3 segments,
        // x = 250 gives 2 and x = 300 gives 3, clamped to 2. A control with no segments or no
        // width takes the tap and selects nothing.
        if (auto* segments = dynamic_cast<SegmentedControl*>(view)) {
            int count = segments->number_of_segments();
            if (count > 0 && view->frame.size.width > 0)
                segments->user_select_segment(std::clamp(static_cast<int>(local.x / (view->frame.size.width / count)), 0, count - 1));
            return true;
        }
        if (auto* stepper = dynamic_cast<Stepper*>(view)) {
            if (local.x < view->frame.size.width / 2)
                stepper->user_decrement();
            else
                stepper->user_increment();
            return true;
        }
    }
    // False means nothing on the way up is a control, so finish falls back to a tap recogniser.
    return false;
}

static void report(GestureRecognizer& recognizer, GestureState state, Point window_point, Point start)
{
    // translation is the finger's travel since the touch began, in the recogniser view's own axes,
    // and the location is in that view's coordinates; a recogniser with no view gets the window
    // point and keeps its old translation.
    if (recognizer.view) {
        recognizer.translation = window_vector_to_view(*recognizer.view, difference(window_point, start));
        recognizer.update(state, window_point_to_view(*recognizer.view, window_point));
    } else {
        recognizer.update(state, window_point);
    }
}

TouchInput::TouchInput(RunLoop& loop, std::function<Screen*()> top_screen)
    : m_loop(loop)
    , m_top_screen(std::move(top_screen))
{
}

TouchInput::~TouchInput()
{
    // Ends the run-loop tracking that a scroll still in progress began.
    if (m_phase == Phase::Scrolling)
        m_loop.end_tracking();
}

View* TouchInput::touched_view() const
{
    // Null when the touch has no screen, the screen is gone, the path no longer resolves or the
    // view there has another name.
    if (!m_screen || !m_screen_alive.alive())
        return nullptr;
    auto* view = view_at_path(m_screen->view(), m_path);
    if (!view || view->name != m_name)
        return nullptr;
    return view;
}

bool TouchInput::down(std::vector<size_t> const& path, Point where)
{
    // Any earlier touch is cancelled first, reporting Cancelled to its recogniser; a down with no
    // screen or with a bad path returns false and leaves the touch idle.
    cancel();
    auto* screen = m_top_screen();
    if (!screen)
        return false;
    auto* view = view_at_path(screen->view(), path);
    if (!view)
        return false;
    m_phase = Phase::Pressing;
    m_screen = screen;
    m_screen_alive = screen->alive_handle();
    m_path = path;
    m_name = view->name;
    m_start = m_last = where;
    // The timer is armed only when an enabled long-press recogniser sits at or above the view, and
    // it fires once after that recogniser's minimum press duration.
    if (auto* long_press = find_recognizer(view, GestureRecognizer::Type::LongPress)) {
        m_long_press_timer = m_loop.schedule_timer(long_press->minimum_press_duration, false, LoopMode::Common, [this] {
            long_press_fired();
        });
    }
    return true;
}

void TouchInput::long_press_fired()
{
    auto* view = touched_view();
    // By the time the timer fires, the press may have become a move or its view may have gone; the
    // recogniser is looked up again, so one disabled meanwhile is not reported to.
    if (m_phase != Phase::Pressing || !view) {
        cancel();
        return;
    }
    if (auto* recognizer = find_recognizer(view, GestureRecognizer::Type::LongPress)) {
        m_phase = Phase::LongPressing;
        report(*recognizer, GestureState::Began, m_last, m_start);
    }
}

// The nearest view that takes a moving finger: a pan recogniser, or else a
// view that scrolls; on one view the recogniser comes first.
void TouchInput::start_moving(View& view, Point where)
{
    // Cancelling the timer here means a press that starts to move never becomes a long press. If
    // nothing takes the move, the phase becomes Moved, which ignores later moves and never taps on
    // lift.
    m_long_press_timer.cancel();
    for (View* v = &view; v; v = v->superview()) {
        for (auto const& recognizer : v->gesture_recognizers()) {
            if (recognizer->type == GestureRecognizer::Type::Pan && recognizer->enabled) {
                m_phase = Phase::Panning;
                m_mover = v;
                report(*recognizer, GestureState::Began, where, m_start);
                return;
            }
        }
        if (is_scrollable(*v)) {
            m_phase = Phase::Scrolling;
            m_mover = v;
            m_start_offset = scroll_offset(*v);
            m_loop.begin_tracking();
            return;
        }
    }
    m_phase = Phase::Moved;
}

// The view `start_moving` chose, found again from the touched view.
View* TouchInput::mover(View* view) const
{
    for (; view; view = view->superview()) {
        if (view == m_mover)
            return view;
    }
    return nullptr;
}

static GestureRecognizer* pan_of(View* view)
{
    if (!view)
        return nullptr;
    for (auto const& recognizer : view->gesture_recognizers()) {
        if (recognizer->type == GestureRecognizer::Type::Pan && recognizer->enabled)
            return recognizer.get();
    }
    return nullptr;
}

void TouchInput::move(Point where)
{
    if (m_phase == Phase::Idle)
        return;
    auto* view = touched_view();
    if (!view) {
        cancel();
        return;
    }
    m_last = where;
    if (m_phase == Phase::Pressing) {
        if (distance(where, m_start) <= slop)
            return;
        // After start_moving the switch below still runs, so a new pan gets Changed straight after
        // Began at the same point, and a new scroll moves at once.
        start_moving(*view, where);
    }
    switch (m_phase) {
    case Phase::LongPressing:
        if (auto* recognizer = find_recognizer(view, GestureRecognizer::Type::LongPress))
            report(*recognizer, GestureState::Changed, where, m_start);
        break;
    case Phase::Panning:
        if (auto* recognizer = pan_of(mover(view)))
            report(*recognizer, GestureState::Changed, where, m_start);
        break;
    case Phase::Scrolling:
        if (auto* scrolled = mover(view)) {
            // The content follows the finger.
            auto moved = window_vector_to_view(*scrolled, difference(where, m_start));
            user_scroll(*scrolled, { m_start_offset.x - moved.x, m_start_offset.y - moved.y });
        }
        break;
    default:
        break;
    }
}

void TouchInput::up(Point where)
{
    finish(true, where);
}

void TouchInput::cancel()
{
    finish(false, m_last);
}

void TouchInput::finish(bool lifted, Point where)
{
    if (m_phase == Phase::Idle)
        return;
    // The phase goes idle before anything is reported, so a call back into this TouchInput during
    // reporting finds no touch and returns at once.
    auto phase = std::exchange(m_phase, Phase::Idle);
    m_long_press_timer.cancel();
    if (phase == Phase::Scrolling)
        m_loop.end_tracking();
    auto* view = touched_view();
    m_screen = nullptr;
    if (!view)
        return;
    auto state = lifted ? GestureState::Ended : GestureState::Cancelled;
    switch (phase) {
    case Phase::Pressing:
        // A press taps only when lifted within slop of where it began; cancelled presses, scrolls
        // and Moved touches report nothing.
        if (!lifted || distance(where, m_start) > slop)
            break;
        if (!tap_control(view, where)) {
            if (auto* tap = find_recognizer(view, GestureRecognizer::Type::Tap))
                report(*tap, GestureState::Ended, where, m_start);
        }
        break;
    case Phase::LongPressing:
        if (auto* recognizer = find_recognizer(view, GestureRecognizer::Type::LongPress))
            report(*recognizer, state, where, m_start);
        break;
    case Phase::Panning:
        if (auto* recognizer = pan_of(mover(view)))
            report(*recognizer, state, where, m_start);
        break;
    default:
        break;
    }
}

}
