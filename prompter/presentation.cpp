#include "presentation.h"

#include "library/library_records.h"
#include "library/notifications.h"
#include "library/script_start_values.h"
#include "library/store_keys.h"
#include "prompter/prompter_layout.h"
#include "prompter/prompter_run.h"
#include "platform/foundation/format.h"
#include "platform/ui/app_context.h"
#include "platform/ui/color_archive.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_stack.h"

namespace cw {

namespace {

// Index into a per-script list, or none when the list has no element there.
Value const* element_at(List const& list, std::int64_t index)
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

std::string describe_flags(List const& list)
{
    std::string out = "(";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += list[i].to_boolean() ? "1" : "0";
    }
    return out + ")";
}

}

PrompterPresentation::PrompterPresentation(Screen& screen, PrompterOutlets const& outlets, PrompterRun& run)
    : m_screen(screen)
    , m_outlets(outlets)
    , m_run(run)
{
}

void PrompterPresentation::observe()
{
    auto& center = m_screen.context().notifications;
    m_mirror_on = center.observe(notifications::HMirrorTurnedOnNotification, nullptr, [this] { reverseScript(); });
    m_mirror_off = center.observe(notifications::HMirrorTurnedOffNotification, nullptr, [this] { unreverseScript(); });
    m_settings_saved = center.observe(notifications::TestNotification, nullptr, [this] { receiveTestNotification(); });
}

void PrompterPresentation::refreshOnAppearance()
{
    refresh(Refresh::Appearance);
}

void PrompterPresentation::receiveTestNotification()
{
    refresh(Refresh::SettingsSaved);
}

// Both refreshes run the same steps; they differ in their first step, their
// diagnostics and the mirror rule (see applyMirror).
void PrompterPresentation::refresh(Refresh variant)
{
    auto& store = m_screen.context().defaults;
    auto& log = m_screen.context().log;
    auto& text = *m_outlets.ScriptTextView;

    if (variant == Refresh::Appearance)
        send_subview_to_back(text);
    else
        log.line("Notification Received");

    // The flag still holds the recording setting of the script refreshed
    // before this one; it is rewritten at the end.
    m_outlets.videoMessageView->hidden = !store.boolean(keys::canVideo);

    auto scriptText = string_list(store.list(keys::scriptTextArray));
    std::array<List, 7> lists;
    for (size_t i = 0; i < lists.size(); ++i)
        lists[i] = store.list(keys::perScriptSettings[i]);
    auto const& isScrollNormalArray = lists[1];

    m_scriptIndex = store.integer(keys::currentlyEditingIndex);
    if (variant == Refresh::Appearance) {
        log.line(format("Is Scroll Normal %@", { describe_flags(isScrollNormalArray) }));
        log.line(format("Array count = %lu", { static_cast<std::uint64_t>(isScrollNormalArray.size()) }));
        log.line(format("Script Index = %d", { m_scriptIndex }));
    } else {
        log.line(format("Script Indext = %d", { m_scriptIndex }));
    }

    if (m_scriptIndex >= 0 && static_cast<std::uint64_t>(m_scriptIndex) < scriptText.size()) {
        text.set_text(scriptText[static_cast<size_t>(m_scriptIndex)]);
    } else {
        log.line(format("Script index %ld is outside the %lu stored script texts; keeping the text on screen",
            { m_scriptIndex, static_cast<std::uint64_t>(scriptText.size()) }));
    }

    readScriptSettings(lists);
    auto const& settings = m_settings;

    text.set_font_size(settings.textSize);

    m_run.useScriptSettings(settings.isScrollNormal, settings.isMagicScrolling);
    log.line(settings.isScrollNormal ? "Scrolling is normal" : "Scrolling is reversed");

    // A colour that cannot be read leaves the view's own colour in place.
    if (auto background = unarchive_color(settings.colorData))
        text.background = *background;
    if (auto text_color = unarchive_color(settings.textColorData))
        text.text_color = *text_color;

    applyMirror(variant);

    store.set_boolean(keys::canVideo, settings.isRecordingVideo);
}

// Reads this script's settings at the script index. A store whose lists
// are shorter than the script index (written by hand, or damaged) is shown
// with a new script's start values for the missing settings, and the log
// says which lists fell short.
void PrompterPresentation::readScriptSettings(std::array<List, 7> const& lists)
{
    auto const start = script_start_values();
    Value values[7];
    std::string missing;
    for (size_t i = 0; i < 7; ++i) {
        if (auto const* element = element_at(lists[i], m_scriptIndex)) {
            values[i] = *element;
        } else {
            values[i] = start[i];
            missing += missing.empty() ? "" : ", ";
            missing += keys::perScriptSettings[i];
        }
    }
    if (!missing.empty())
        m_screen.context().log.line(format("Script index %ld is outside %@; using a new script's settings for them", { m_scriptIndex, missing }));

    m_settings.textSize = values[0].to_double();
    m_settings.isScrollNormal = values[1].to_boolean();
    m_settings.colorData = values[2].is_bytes() ? values[2].as_bytes() : Bytes {};
    m_settings.textColorData = values[3].is_bytes() ? values[3].as_bytes() : Bytes {};
    m_settings.isMirrorMode = values[4].to_boolean();
    m_settings.isMagicScrolling = values[5].to_boolean();
    m_settings.isRecordingVideo = values[6].to_boolean();
}

// Only one transform is in effect at a time. The vertical mirror wins at
// every refresh. Without it, the appearance refresh always straightens the
// text, while a refresh after the settings were saved keeps a horizontal
// mirror that is in effect.
void PrompterPresentation::applyMirror(Refresh variant)
{
    auto& log = m_screen.context().log;
    if (m_settings.isMirrorMode) {
        log.line("IS MIRROR!");
        m_outlets.ScriptTextView->transform = AffineTransform::scale(1, -1);
        return;
    }
    if (variant == Refresh::Appearance || !m_isReversed) {
        m_outlets.ScriptTextView->transform = AffineTransform::identity();
        log.line("ISN'T MIRROR!");
    }
}

void PrompterPresentation::reverseScript()
{
    m_isReversed = true;
    m_screen.context().log.line("Reverse Script Called");
    // Applied one main-queue turn later, after whatever posted the
    // notification has finished.
    m_screen.defer([this] { m_outlets.ScriptTextView->transform = AffineTransform::scale(-1, 1); });
}

void PrompterPresentation::unreverseScript()
{
    m_isReversed = false;
    m_screen.context().log.line("Unreverse Script Called");
    m_outlets.ScriptTextView->transform = AffineTransform::identity();
}

}
