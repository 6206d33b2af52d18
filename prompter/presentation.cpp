#include "presentation.h"

#include "library/library_records.h"
#include "library/notifications.h"
#include "library/script_settings_schema.h"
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
    m_scriptIndex = store.integer(keys::currentlyEditingIndex);
    m_settings = ScriptSettingsRow::load(store, m_scriptIndex);
    auto const& isScrollNormalArray = m_settings.lists().list(keys::isScrollNormalArray);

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

    // A store whose lists are shorter than the script index (written by
    // hand, or damaged) is shown with a new script's start values for the
    // missing settings, and the log says which lists fell short.
    if (auto missing = m_settings.short_lists(); !missing.empty())
        log.line(format("Script index %ld is outside %@; using a new script's settings for them", { m_scriptIndex, missing }));

    text.set_font_size(m_settings.number(keys::textSizeArray));

    bool scroll_normal = m_settings.flag(keys::isScrollNormalArray);
    m_run.useScriptSettings(scroll_normal, m_settings.flag(keys::isMagicScrollingArray));
    log.line(scroll_normal ? "Scrolling is normal" : "Scrolling is reversed");

    // A colour that cannot be read leaves the view's own colour in place.
    if (auto background = unarchive_color(m_settings.colour(keys::colorDataArray)))
        text.background = *background;
    if (auto text_color = unarchive_color(m_settings.colour(keys::textColorDataArray)))
        text.text_color = *text_color;

    applyMirror(variant);

    store.set_boolean(keys::canVideo, m_settings.flag(keys::isRecordingVideoArray));
}

// Only one transform is in effect at a time. The vertical mirror wins at
// every refresh. Without it, the appearance refresh always straightens the
// text, while a refresh after the settings were saved keeps a horizontal
// mirror that is in effect.
void PrompterPresentation::applyMirror(Refresh variant)
{
    auto& log = m_screen.context().log;
    if (m_settings.flag(keys::isMirrorModeArray)) {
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
