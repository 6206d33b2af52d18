/*
 * Implements an alert or action sheet as a Screen that a test drives directly. Actions and text
 * fields are kept in the order they were added, and type_into edits a field's text. Every pick
 * goes through choose_at, which accepts only the first answer. choose and cancel resolve a title
 * to an index first. describe writes the title, style, actions, fields and any popover anchor into
 * a Record.
 */
#include "alert_controller.h"

#include "app_context.h"

#include <algorithm>

namespace cw {

AlertController::AlertController(AppContext& context, std::string title, std::string message, AlertStyle style)
    : Screen(context)
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_style(style)
{
}

void AlertController::add_action(std::string title, AlertActionStyle style, std::function<void(AlertController&)> handler)
{
    // Actions start enabled, and duplicate titles are kept as separate entries.
    m_actions.push_back({ std::move(title), style, std::move(handler), true });
}

AlertTextField& AlertController::add_text_field(std::string placeholder, KeyboardType keyboard)
{
    m_fields.push_back({ std::move(placeholder), {}, keyboard });
    // The returned reference points into m_fields, so adding another field may reallocate the
    // vector and invalidate it.
    return m_fields.back();
}

bool AlertController::type_into(size_t field, std::string text)
{
    if (field >= m_fields.size())
        return false;
    m_fields[field].text = std::move(text);
    return true;
}

bool AlertController::set_action_enabled(std::string const& action_title, bool enabled)
{
    // Only the first action with that title is changed.
    auto it = std::find_if(m_actions.begin(), m_actions.end(), [&](auto const& a) { return a.title == action_title; });
    if (it == m_actions.end())
        return false;
    it->enabled = enabled;
    return true;
}

bool AlertController::choose(std::string const& action_title)
{
    // Disabled actions are skipped. With two "OK" actions where the first is disabled,
    // choose("OK") picks the second.
    auto it = std::find_if(m_actions.begin(), m_actions.end(), [&](auto const& a) { return a.title == action_title && a.enabled; });
    return it != m_actions.end() && choose_at(static_cast<size_t>(it - m_actions.begin()));
}

bool AlertController::choose_at(size_t index)
{
    // m_answered lets the alert answer once. After one pick, every later choose or choose_at
    // returns false.
    if (m_answered || index >= m_actions.size() || !m_actions[index].enabled)
        return false;
    auto it = m_actions.begin() + static_cast<std::ptrdiff_t>(index);
    // The flag is set before the handler runs, so a handler that calls choose again gets false.
    m_answered = true;
    auto handler = it->handler;
    // The alert is retired, not destroyed, by the dismissal, so the handler
    // can still read the fields.
    dismiss(true);
    if (handler)
        handler(*this);
    return true;
}

bool AlertController::cancel()
{
    // Finds the first Cancel-style action but picks it by title through choose. If it is disabled,
    // an enabled action with the same title may be chosen instead, or nothing is chosen.
    auto it = std::find_if(m_actions.begin(), m_actions.end(), [](auto const& a) { return a.style == AlertActionStyle::Cancel; });
    if (it == m_actions.end())
        return false;
    return choose(it->title);
}

static char const* keyboard_name(KeyboardType keyboard)
{
    switch (keyboard) {
    case KeyboardType::Default: return "default";
    case KeyboardType::AsciiCapable: return "asciiCapable";
    case KeyboardType::NumberPad: return "numberPad";
    case KeyboardType::EmailAddress: return "emailAddress";
    case KeyboardType::Url: return "url";
    }
    // Any value outside the listed cases is reported as "default".
    return "default";
}

void AlertController::describe(Record& record) const
{
    record["alertTitle"] = m_title;
    record["message"] = m_message;
    // Any style other than Alert is written as "actionSheet".
    record["style"] = m_style == AlertStyle::Alert ? "alert" : "actionSheet";
    List actions;
    for (auto const& action : m_actions) {
        char const* style = action.style == AlertActionStyle::Cancel ? "cancel" : action.style == AlertActionStyle::Destructive ? "destructive" : "default";
        actions.push_back(Record { { "title", action.title }, { "style", style }, { "enabled", action.enabled } });
    }
    record["actions"] = std::move(actions);
    List fields;
    for (auto const& field : m_fields)
        fields.push_back(Record { { "placeholder", field.placeholder }, { "text", field.text }, { "keyboard", keyboard_name(field.keyboard) } });
    record["textFields"] = std::move(fields);
    // The popover entry appears only when an anchor is set. An empty barButton is omitted, and
    // sourceRect is written only together with a source view.
    if (popover_anchor) {
        Record anchor;
        if (!popover_anchor->bar_button.empty())
            anchor["barButton"] = popover_anchor->bar_button;
        if (popover_anchor->source_view) {
            anchor["sourceView"] = popover_anchor->source_view->name;
            anchor["sourceRect"] = to_value(popover_anchor->source_rect);
        }
        record["popover"] = std::move(anchor);
    }
}

}
