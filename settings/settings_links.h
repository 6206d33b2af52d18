#pragma once

// The application-wide links both settings screens carry, in a scrolling
// box: this application's page in the platform settings, the support mail,
// the review prompt, the web pages, and (on the older screen) the settings
// screen itself.

#include "platform/services/mail.h"
#include "platform/ui/geometry.h"
#include "platform/ui/scroll_view.h"

namespace cw {

class Screen;
class View;

class SettingsLinks final : public MailComposeDelegate
    , public ScrollViewDelegate {
public:
    explicit SettingsLinks(Screen&);

    // The scrolling box of links at `frame` in `parent`; the older screen
    // also links to the newer one.
    void add(View& parent, Rect frame, bool with_more_settings);
    // The box scrolls 200 points past its own height.
    void viewDidLayoutSubviews();
    ScrollView* scroll_view() const { return m_scroll; }

    void managePermissions();
    void getSupport();
    void ReviewonAppStore();
    void privacyPolicy();
    void Terms();
    void SHOWNEWSETTINGS();

    void mailComposeControllerDidFinishWithResultError(MailComposeScreen&, MailComposeResult, std::string const& error) override;

private:
    void openSitePage(char const* page);

    Screen& m_screen;
    ScrollView* m_scroll { nullptr };
};

}
