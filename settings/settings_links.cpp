/*
 * Builds the scrolling box of link buttons and carries out each link. The links open the platform
 * settings page, write or explain the support mail, ask for a review, open the site's privacy and
 * terms pages, and present the newer settings screen. `add` must run before
 * `viewDidLayoutSubviews`, because it sets `m_scroll`, which the latter dereferences. Every action
 * goes through the owning screen for its services, log and presentation. The object is both the
 * scroll view's delegate and the mail composer's delegate.
 */
#include "settings_links.h"
#include "settings_layout_helpers.h"

#include "library/product_info.h"
#include "platform/foundation/format.h"
#include "platform/services/review_prompt.h"
#include "platform/services/url_opener.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"
#include "platform/ui/screen.h"

namespace cw {

static constexpr char support_subject[] = "Cuewright Support";
static constexpr char support_body[] = "I need help with Cuewright";
static constexpr char no_mail_title[] = "Cannot Send Mail";
// The `%@` placeholder is filled with the support address by `format` in `getSupport`.
static constexpr char no_mail_message[] = "Mail is not set up on this device. You can write to us at %@.";

SettingsLinks::SettingsLinks(Screen& screen)
    : m_screen(screen)
{
}

void SettingsLinks::add(View& parent, Rect frame, bool with_more_settings)
{
    using settings_layout::margin;
    using settings_layout::row_height;
    // The parent owns the scroll view; `m_scroll` only points at it.
    auto& scroll = parent.add_subview(std::make_unique<ScrollView>(frame));
    scroll.name = "myScrollView";
    scroll.delegate = this;
    m_scroll = &scroll;
    struct Link {
        char const* name;
        char const* title;
        std::function<void()> action;
    };
    // The order here is the order of the rows from top to bottom.
    std::vector<Link> links {
        { "permissionsButton", "Manage Permissions", [this] { managePermissions(); } },
        { "supportButton", "Get Support", [this] { getSupport(); } },
        { "reviewButton", "Rate Cuewright", [this] { ReviewonAppStore(); } },
        { "privacyButton", "Privacy Policy", [this] { privacyPolicy(); } },
        { "termsButton", "Terms of Use", [this] { Terms(); } },
    };
    // "More Settings" is appended last, so it sits below the five fixed links.
    if (with_more_settings)
        links.push_back({ "newSettingsButton", "More Settings", [this] { SHOWNEWSETTINGS(); } });
    // Rows are stacked from the top, each `row_height` tall and inset by `margin` on both sides.
    // With six links, the last row starts at 5 × `row_height`.
    double y = 0;
    for (auto const& link : links) {
        settings_layout::add_link(scroll, link.name, link.title, { { margin, y }, { frame.size.width - 2 * margin, row_height } }).on_tap = link.action;
        y += row_height;
    }
}

void SettingsLinks::viewDidLayoutSubviews()
{
    auto size = m_scroll->frame.size;
    // A box 132 points high scrolls to 332.
    m_scroll->content_size = { size.width, size.height + 200 };
}

void SettingsLinks::managePermissions()
{
    m_screen.context().services.get<UrlOpener>().open_url(UrlOpener::application_settings_url);
}

// A device without a mail account cannot show the composer at all, so the
// presenter is told where to write instead.
void SettingsLinks::getSupport()
{
    auto& context = m_screen.context();
    if (!MailComposeScreen::canSendMail(context)) {
        context.log.line("Mail cannot be sent from this device");
        // The alert offers one "Ok" action and names the address to write to instead.
        auto alert = std::make_unique<AlertController>(context, no_mail_title, format(no_mail_message, { std::string(product::support_email) }), AlertStyle::Alert);
        alert->add_action("Ok", AlertActionStyle::Default);
        m_screen.present(std::move(alert), true);
        return;
    }
    auto composer = std::make_unique<MailComposeScreen>(context);
    // The finish callback below is what closes the composer.
    composer->setMailComposeDelegate(this);
    composer->setSubject(support_subject);
    // The body is sent as plain text, not HTML.
    composer->setMessageBodyIsHTML(support_body, false);
    composer->setToRecipients({ product::support_email });
    m_screen.present(std::move(composer), true);
}

// The composer does not close itself: whatever the outcome, it goes.
void SettingsLinks::mailComposeControllerDidFinishWithResultError(MailComposeScreen& composer, MailComposeResult, std::string const&)
{
    composer.dismiss(true);
}

void SettingsLinks::ReviewonAppStore()
{
    auto& context = m_screen.context();
    context.services.get<ReviewPrompt>().request_review();
    context.log.line("Review Requested");
}

void SettingsLinks::openSitePage(char const* page)
{
    // The page name is appended directly to `site_url`, with no separator added.
    m_screen.context().services.get<UrlOpener>().open_url(std::string(product::site_url) + page);
}

void SettingsLinks::privacyPolicy()
{
    m_screen.context().log.line("privacy");
    openSitePage("privacy.html");
}

void SettingsLinks::Terms()
{
    m_screen.context().log.line("terms");
    openSitePage("terms.html");
}

void SettingsLinks::SHOWNEWSETTINGS()
{
    auto& context = m_screen.context();
    // A fresh "NEWSET" screen is built from the storyboard on every tap.
    m_screen.present(context.storyboard.instantiate(context, "NEWSET"), true);
}

}
