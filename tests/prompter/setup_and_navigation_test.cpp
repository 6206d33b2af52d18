// What the prompter sets up when it loads, where it leads, and its alert.

#include "prompter_fixture.h"

#include "platform/ui/alert_controller.h"

namespace cw::testing {
namespace {

// Stands in for a screen the prompter opens.
class StandIn final : public Screen {
public:
    // Keeps only the pointer it is given, so the string must outlive the screen; here every name
    // comes from a string literal. class_name returns that pointer, which lets a test tell which
    // storyboard identifier built the top or presented screen.
    StandIn(AppContext& context, char const* name)
        : Screen(context)
        , m_name(name)
    {
    }
    char const* class_name() const override { return m_name; }

private:
    char const* m_name;
};

class SetUpAndNavigation : public PrompterTest {
protected:
    // Registers a storyboard factory so that any push or presentation under identifier builds a
    // StandIn that reports class_name. The lambda captures the pointer by value, so the factory
    // stays usable after this call returns.
    void provide_screen(char const* identifier, char const* class_name)
    {
        device->context().storyboard.add(identifier, [class_name](AppContext& c) { return std::make_unique<StandIn>(c, class_name); });
    }
    // Returns the log from the first line equal to first through the end. If no line matches,
    // std::find yields end and the result is empty.
    std::vector<std::string> lines_from(std::string const& first)
    {
        auto lines = device->log().lines();
        auto it = std::find(lines.begin(), lines.end(), first);
        return { it, lines.end() };
    }
};

// Checks the order of set-up steps in the log. The watch session is reported active just before
// the peer ID line, and capture set-up comes just after it. The first scroll refresh comes right
// after image quality is set. The test also checks the watch, peer, capture, review and outlet
// state that loading leaves behind.
TEST_F(SetUpAndNavigation, LoadSetsUpInOrder)
{
    SimDeviceOptions options;
    options.device_name = "Studio iPad";
    auto& prompter = open(ScriptSeed {}, options);
    auto lines = lines_from("Setting image quality");
    auto all = device->log().lines();
    // The peer ID is the device name behind a fixed prefix: "Studio iPad" becomes
    // "Cuewright_Studio iPad", the same display name the advertiser uses below.
    auto peer_line = std::find(all.begin(), all.end(), "My Peer ID (From scriptviewcontroller): Cuewright_Studio iPad");
    ASSERT_NE(peer_line, all.end());
    EXPECT_EQ(*std::prev(peer_line), "WatchConnectivity session is active.") << "the launch activated the session already";
    EXPECT_EQ(*std::next(peer_line), "Setting up capture session");
    // lines[0] is "Setting image quality" itself, so lines[1] is the line right after it. The size
    // check keeps the index valid when that line never appeared.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Is Scroll Normal (1)") << "the first refresh follows the capture set-up";

    auto& platform = device->platform();
    EXPECT_EQ(platform.watch->delegate(), &scriptViewControllerTestApi(prompter).watch_receiver());
    EXPECT_EQ(platform.watch->activation_requests(), 2) << "once at launch, once by the prompter";
    ASSERT_EQ(platform.peers->advertisements().size(), 1u);
    EXPECT_EQ(platform.peers->advertisements()[0].service_type, "cuewrightremote");
    EXPECT_EQ(platform.peers->advertisements()[0].display_name, "Cuewright_Studio iPad");
    // The cast gives both sides the PeerSessionDelegate base type, so the receiver counts as the
    // session's delegate through that interface.
    EXPECT_EQ(prompter.peer_receiver().session()->delegate(), static_cast<PeerSessionDelegate*>(&prompter.peer_receiver()));
    EXPECT_EQ(platform.capture->sessions_made(), 1);
    // The capture session already exists, since exactly one was made, but it is not running after
    // load.
    EXPECT_FALSE(prompter.recording().capture().session->is_running()) << "the session starts with the first recording";
    EXPECT_EQ(platform.review_prompt->requests(), 1);

    EXPECT_EQ(prompter.outlets().sliderControlView->corner_radius, 8);
    EXPECT_TRUE(prompter.outlets().sliderControlView->clips_to_bounds);
    EXPECT_TRUE(prompter.outlets().SpeedField->hidden);
    for (auto* button : { prompter.outlets().startButton, prompter.outlets().stopButton }) {
        EXPECT_EQ(button->corner_radius, 4);
        EXPECT_TRUE(button->clips_to_bounds);
    }
}

// Popping the prompter and reopening script 0 runs a second load, and the count of review requests
// rises to 2. So the request comes with each load, not once per launch.
TEST_F(SetUpAndNavigation, EveryLoadAsksForAReview)
{
    open();
    navigation().pop(false);
    reopen(0);
    EXPECT_EQ(device->platform().review_prompt->requests(), 2);
}

// Builds its own device on a separate run loop so that watch support can be switched off before
// launch. Taking the new lines after launch leaves only what opening the script logs.
TEST_F(SetUpAndNavigation, WithoutWatchSupportTheSessionIsLeftAlone)
{
    RunLoop other_loop;
    SimDeviceOptions options;
    options.store = store_with({ ScriptSeed {} });
    SimDevice phone(other_loop, std::move(options));
    phone.platform().watch->set_supported(false);
    phone.launch();
    phone.log().take_new_lines();
    std::string error;
    ASSERT_TRUE(open_script(phone, 0, error)) << error;
    EXPECT_EQ(phone.platform().watch->delegate(), nullptr);
    EXPECT_EQ(phone.platform().watch->activation_requests(), 0);
    auto lines = phone.log().take_new_lines();
    auto peer_line = std::find_if(lines.begin(), lines.end(), [](auto const& line) { return line.starts_with("My Peer ID"); });
    // Guarantees that a line comes before the peer line, so std::prev below is valid.
    ASSERT_NE(peer_line, lines.begin());
    EXPECT_EQ(*std::prev(peer_line), "WatchConnectivity session is not active.");
}

// After an unanimated pop the prompter must stop being the watch delegate once it is released.
TEST_F(SetUpAndNavigation, AClosedPrompterNoLongerHearsTheWatch)
{
    open();
    navigation().pop(false);
    // The screen goes at the end of the next main-loop turn.
    loop.post([] { });
    device->settle();
    EXPECT_EQ(device->platform().watch->delegate(), nullptr);
}

TEST_F(SetUpAndNavigation, EditPushesTheEditorAndKeepsTheRunGoing)
{
    auto& prompter = open(ScriptSeed { .text = long_text() });
    provide_screen("editScriptID", "Editor");
    device->store().set_boolean(keys::isImportedScript, true);
    prompter.startScript();
    loop.advance(0.1);
    prompter.editScript();
    EXPECT_EQ(device->top()->class_name(), std::string("Editor"));
    EXPECT_TRUE(navigation().history().back().animated);
    EXPECT_FALSE(device->store().boolean(keys::isImportedScript));
    EXPECT_TRUE(device->store().object(keys::isImportedScript).has_value());
    EXPECT_TRUE(prompter.run().engine().has_tick_source());
}

// loadSettings presents "NEWSET" and stops the run only on a phone. tryVideo presents "settingsID"
// and stops it on both idioms. A stopped run shows as no tick source and a visible start button.
TEST_F(SetUpAndNavigation, SettingsStopTheRunOnAPhoneOnly)
{
    struct Case {
        Idiom idiom;
        // A pointer to member lets one loop body call either action on the prompter.
        void (scriptViewController::*open_settings)();
        char const* identifier;
        bool stops;
    };
    Case const cases[] = {
        { Idiom::Phone, &scriptViewController::loadSettings, "NEWSET", true },
        { Idiom::Tablet, &scriptViewController::loadSettings, "NEWSET", false },
        { Idiom::Phone, &scriptViewController::tryVideo, "settingsID", true },
        { Idiom::Tablet, &scriptViewController::tryVideo, "settingsID", true },
    };
    for (auto const& c : cases) {
        // Labels any failure with its case, for example "NEWSET on a tablet".
        SCOPED_TRACE(std::string(c.identifier) + (c.idiom == Idiom::Tablet ? " on a tablet" : " on a phone"));
        SimDeviceOptions options;
        options.idiom = c.idiom;
        // Each case opens the prompter again with that case's idiom before starting a run.
        auto& prompter = open(ScriptSeed { .text = long_text() }, options);
        provide_screen(c.identifier, c.identifier);
        prompter.startScript();
        loop.advance(0.1);
        (prompter.*c.open_settings)();
        EXPECT_EQ(prompter.run().engine().has_tick_source(), !c.stops);
        EXPECT_EQ(prompter.outlets().startButton->hidden, !c.stops);
        ASSERT_NE(prompter.presented(), nullptr);
        EXPECT_EQ(prompter.presented()->class_name(), std::string(c.identifier));
        EXPECT_TRUE(prompter.last_presentation_animated());
    }
}

// Factories that return an empty pointer stand for screens that cannot be built. Edit, settings
// and video must then leave the prompter on top and hand nothing over.
TEST_F(SetUpAndNavigation, AScreenThatIsNotThereYetIsNoCrash)
{
    auto& prompter = open(ScriptSeed { .text = long_text() });
    for (char const* identifier : { "editScriptID", "NEWSET", "settingsID" })
        device->context().storyboard.add(identifier, [](AppContext&) { return std::unique_ptr<Screen> {}; });
    device->store().set_boolean(keys::isImportedScript, true);
    prompter.editScript();
    prompter.loadSettings();
    prompter.tryVideo();
    EXPECT_EQ(device->top(), &prompter);
    // isImportedScript stays true because the editor never opened; compare
    // EditPushesTheEditorAndKeepsTheRunGoing, where it turns false.
    EXPECT_TRUE(device->store().boolean(keys::isImportedScript)) << "nothing opened, nothing handed over";
}

// An alert carries its title and message with a single default-style "OK" action. A second alert
// requested while one shows is dropped. Choosing OK dismisses it and leaves the prompter on top.
TEST_F(SetUpAndNavigation, AnAlertHasOneOkButton)
{
    auto& prompter = open();
    scriptViewControllerTestApi(prompter).run().showAlertWithTitleMessage("Connected", "Connected to Cuewright_Desk");
    auto* alert = device->alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert_title(), "Connected");
    EXPECT_EQ(alert->message(), "Connected to Cuewright_Desk");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].title, "OK");
    EXPECT_EQ(alert->actions()[0].style, AlertActionStyle::Default);

    scriptViewControllerTestApi(prompter).run().showAlertWithTitleMessage("Disconnected", "Disconnected from Cuewright_Desk");
    EXPECT_EQ(device->alert()->alert_title(), "Connected") << "a second alert is dropped while one shows";
    EXPECT_TRUE(device->choose("OK"));
    EXPECT_EQ(device->top(), &prompter);
}

}
}
