// The settings screens through the automation protocol, as a front end
// drives them, with the prompter's reaction read back the same way.

#include "settings_fixture.h"

#include "sim/sim_driver.h"

namespace cw::testing {
namespace {

using Json = nlohmann::json;

// Fixture that works the simulated app only through the automation protocol's JSON commands,
// reading state back the same way, so each test sees what a front end would see.
class SettingsDriver : public ::testing::Test {
protected:
    // Launch must come first, since the store is reached through the launched device. The two
    // seeds are then written straight into its store, script 1 is opened, and its settings button
    // is tapped. Every test therefore starts on the settings screen for the script whose text size
    // is 40. A fatal failure here stops the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(send({ { "cmd", "launch" } })["ok"]);
        // store_with turns the seeds into key/value pairs, one list per setting with one element
        // per script. The first seed keeps every default; the second changes only title and text
        // size.
        for (auto& [key, value] : store_with({ ScriptSeed {}, ScriptSeed { .title = "Two", .text_size = 40 } }))
            store().set(key, value);
        ASSERT_TRUE(send({ { "cmd", "open_script" }, { "index", 1 } })["ok"]);
        ASSERT_TRUE(send({ { "cmd", "tap" }, { "name", "settingsButton" } })["ok"]);
    }

    // Serialises the request to one line, hands it to the driver and parses the reply; Json::parse
    // throws if the reply is not JSON. The shape check is non-fatal, so the caller still gets the
    // answer.
    Json send(Json request)
    {
        auto answer = Json::parse(driver.handle_line(request.dump()));
        EXPECT_TRUE(answer.is_object());
        return answer;
    }
    // Use for steps that must succeed: on failure the message shows the request and the full
    // answer, and the answer is still returned for its fields.
    Json ok(Json request)
    {
        auto answer = send(request);
        EXPECT_EQ(answer["ok"], true) << request.dump() << " -> " << answer.dump();
        return answer;
    }
    // Reaches the running device's Defaults through the driver, passing an empty object as the
    // device request.
    Defaults& store() { return driver.device(Json::object()).store(); }
    // Reads the "top" field of the screens listing. The conversion to std::string throws if that
    // field is missing or not a string.
    std::string top() { return send({ { "cmd", "screens" } })["top"]; }

    SimDriver driver;
};

TEST_F(SettingsDriver, EveryControlCanBeWorkedAndThePrompterFollows)
{
    // The screen reports script index 1 and the label "40" taken from the second seed written in
    // SetUp.
    auto shown = ok({ { "cmd", "settings" } });
    EXPECT_EQ(shown["class"], "SettingsTableViewController");
    EXPECT_EQ(shown["scriptIndex"], 1);
    EXPECT_EQ(shown["label"], "40");

    // A minus press steps 40 down to 39; the next command sets 36 directly, and that is the size
    // the prompter must end up with.
    EXPECT_EQ(ok({ { "cmd", "stepper" }, { "press", "minus" } })["value"], 39.0);
    EXPECT_EQ(ok({ { "cmd", "stepper" }, { "value", 36 } })["value"], 36.0);
    // Segment 1 is the reversed direction, which the prompter later reports as ScrollDirectionIsUp
    // false.
    ok({ { "cmd", "segment" }, { "index", 1 } });
    ok({ { "cmd", "switch" }, { "name", "mirrorSwitch" }, { "on", true } });
    ok({ { "cmd", "switch" }, { "name", "horimirrorSwitch" }, { "on", true } });
    // The text colour button puts a colour picker on top; "close" in the next command picks the
    // colour and closes it again.
    ok({ { "cmd", "tap" }, { "name", "textcolorButton" } });
    EXPECT_EQ(top(), "ColorPickerScreen");
    ok({ { "cmd", "color_picker" }, { "color", { 1, 1, 0, 1 } }, { "close", true } });
    // The picked colour is held on the screen as textcolorToSave, with components read back as
    // doubles.
    EXPECT_EQ(ok({ { "cmd", "settings" } })["textcolorToSave"], Json({ 1.0, 1.0, 0.0, 1.0 }));

    // A finger that drags across the screen and lifts: the pan ends.
    ok({ { "cmd", "touch" }, { "phase", "down" }, { "path", Json::array() }, { "x", 100 }, { "y", 400 } });
    // Down, move and up together make a pan that ends, which saves and closes the settings screen.
    ok({ { "cmd", "touch" }, { "phase", "move" }, { "x", 120 }, { "y", 600 } });
    ok({ { "cmd", "touch" }, { "phase", "up" }, { "x", 120 }, { "y", 600 } });
    EXPECT_EQ(top(), "scriptViewController");

    // The prompter's text view shows the saved size and colour. Its transform and isReversed
    // reflect the two mirror switches turned on above.
    auto prompter = ok({ { "cmd", "prompter" } });
    EXPECT_EQ(prompter["ScriptTextView"]["fontSize"], 36.0);
    EXPECT_EQ(prompter["ScriptTextView"]["textColor"], Json({ 1.0, 1.0, 0.0, 1.0 }));
    EXPECT_EQ(prompter["ScriptTextView"]["transform"], Json({ 1.0, 0.0, 0.0, -1.0, 0.0, 0.0 }));
    EXPECT_EQ(prompter["isReversed"], true);
    EXPECT_EQ(prompter["ScrollDirectionIsUp"], false);
    // Only script 1's element of the mirror list changes; script 0 keeps false.
    EXPECT_EQ(store().list(keys::isMirrorModeArray), (List { false, true }));
}

TEST_F(SettingsDriver, ACancelledPanOrAPanThatGoesOnKeepsTheScreen)
{
    // None of these states ends the pan, so the settings screen stays on top.
    for (auto state : { "began", "changed", "cancelled" })
        ok({ { "cmd", "pan" }, { "state", state } });
    EXPECT_EQ(top(), "SettingsTableViewController");
    ok({ { "cmd", "pan" }, { "state", "ended" } });
    EXPECT_EQ(top(), "scriptViewController");
}

TEST_F(SettingsDriver, PermissionQuestionsAreAnsweredByTheDriver)
{
    // The driver sets these statuses in advance; camera stays undetermined, so turning on video
    // leaves a camera question pending.
    ok({ { "cmd", "permissions" }, { "photoLibrary", "granted" }, { "microphone", "granted" } });
    ok({ { "cmd", "switch" }, { "name", "videoSwitch" }, { "on", true } });
    EXPECT_EQ(ok({ { "cmd", "permissions" } })["pending"], Json({ "camera" }));
    // Granting the pending camera question empties the queue and lets the recording flag be stored
    // for script 1.
    auto answered = ok({ { "cmd", "answer_permission" }, { "kind", "camera" }, { "grant", true } });
    EXPECT_EQ(answered["pending"], Json::array());
    EXPECT_EQ(store().list(keys::isRecordingVideoArray), (List { false, true }));

    // With the microphone denied, turning on the magic switch raises an alert; after Ok the switch
    // reads off again.
    ok({ { "cmd", "permissions" }, { "microphone", "denied" } });
    ok({ { "cmd", "switch" }, { "name", "magicSwitch" }, { "on", true } });
    EXPECT_EQ(ok({ { "cmd", "alert" } })["alert"]["alertTitle"], "Please Check Permissions");
    ok({ { "cmd", "answer" }, { "choose", "Ok" } });
    EXPECT_EQ(ok({ { "cmd", "settings" } })["magicSwitch"], false);
}

TEST_F(SettingsDriver, TheOlderScreenAndTheOutsideServices)
{
    // Closes the settings sheet so the older settings screen can be opened from the script view.
    ok({ { "cmd", "dismiss_sheet" } });
    EXPECT_EQ(top(), "scriptViewController");
    ok({ { "cmd", "tap" }, { "name", "videoSettingsButton" } });
    // The older screen has no horizontal mirror switch, so that field comes back null.
    EXPECT_EQ(ok({ { "cmd", "settings" } })["horimirrorSwitch"], nullptr);
    ok({ { "cmd", "tap" }, { "name", "colorButton" } });
    // Moving the slider changes the picker's colour, but only the preset tap stores it as
    // colorToSave.
    ok({ { "cmd", "set_value" }, { "name", "sliderColor" }, { "value", 0.5 } });
    EXPECT_EQ(ok({ { "cmd", "color_picker" } })["color"], Json({ 0.0, 1.0, 1.0, 1.0 }));
    ok({ { "cmd", "tap" }, { "name", "preset1" } });
    EXPECT_EQ(ok({ { "cmd", "settings" } })["colorToSave"], Json({ 0.0, 1.0, 1.0, 1.0 }));

    ok({ { "cmd", "tap" }, { "name", "termsButton" } });
    // Mail is switched off before support is tapped, so the support button raises an alert and no
    // mail is recorded.
    ok({ { "cmd", "services" }, { "canSendMail", false } });
    ok({ { "cmd", "tap" }, { "name", "supportButton" } });
    EXPECT_EQ(ok({ { "cmd", "alert" } })["alert"]["alertTitle"], "Cannot Send Mail");
    auto services = ok({ { "cmd", "services" } });
    // Only the terms link was opened; the failed support tap adds neither a URL nor a mail.
    EXPECT_EQ(services["urlsOpened"], Json({ "https://cuewright.app/terms.html" }));
    EXPECT_EQ(services["mailsSent"], Json::array());
}

TEST_F(SettingsDriver, RefusesWhatItCannotDo)
{
    struct Case {
        Json request;
        char const* error;
    };
    // Each request must be refused with exactly this error text and leave the screen usable for
    // the steps after the loop.
    Case const cases[] = {
        { { { "cmd", "segment" }, { "index", 2 } }, "index must name one of the 2 segments" },
        { { { "cmd", "switch" }, { "name", "nope" }, { "on", true } }, "no such control \"nope\" on the settings screen" },
        { { { "cmd", "switch" }, { "name", "mirrorSwitch" } }, "on must be true or false" },
        { { { "cmd", "stepper" } }, "give a \"value\", or \"press\": \"plus\" or \"minus\"" },
        { { { "cmd", "color_picker" } }, "no colour picker is on top" },
        { { { "cmd", "pan" }, { "state", "sideways" } }, "state must be \"began\", \"changed\", \"ended\", \"cancelled\" or \"failed\"" },
        { { { "cmd", "answer_permission" }, { "kind", "camera" }, { "grant", true } }, "no camera question is waiting" },
        { { { "cmd", "permissions" }, { "camera", "maybe" } }, "a status is \"notDetermined\", \"restricted\", \"denied\", \"granted\", \"limited\" or a number" },
        { { { "cmd", "open_settings" }, { "screen", "RemoteID" } }, "screen must be \"NEWSET\" or \"settingsID\"" },
    };
    for (auto const& c : cases) {
        // send is used rather than ok, because each answer is expected to carry ok false.
        auto answer = send(c.request);
        EXPECT_EQ(answer["ok"], false) << c.request.dump();
        EXPECT_EQ(answer["error"], c.error) << c.request.dump();
    }
    // After the refusals the sheet still closes, and the older screen opens by its storyboard
    // identifier.
    ok({ { "cmd", "dismiss_sheet" } });
    EXPECT_EQ(ok({ { "cmd", "open_settings" }, { "screen", "settingsID" } })["top"], "settingsViewController");
    // None of the refused requests changed the size, so plus on the older screen steps the stored
    // 40 to 41.
    EXPECT_EQ(send({ { "cmd", "stepper" }, { "press", "plus" } })["value"], 41.0);
}

}
}
