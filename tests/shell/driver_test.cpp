// The automation protocol's own promises: each command is one main-loop
// turn, and what tests cannot see on screen (store writes, transitions, the
// status bar) can be read back.

#include "platform/ui/alert_controller.h"
#include "prompter/scriptViewController.h"
#include "sim/sim_driver.h"
#include "tests/support/script_store.h"

#include <gtest/gtest.h>

using namespace cw;
using cw::testing::ScriptSeed;
using cw::testing::store_with;
using Json = nlohmann::json;

namespace {

// Launches one simulated device named "main" and settles it, so launch work is done before the
// first command. Unless a test passes its own map, the store is seeded with one script built from
// ScriptSeed's defaults.
struct DriverSession {
    explicit DriverSession(std::map<std::string, Value> store = store_with({ ScriptSeed {} }))
    {
        SimDeviceOptions options;
        options.store = std::move(store);
        device = &driver.launch_device("main", std::move(options));
        device->settle();
    }
    // Sends one request and returns the answer whatever it says. A missing or false "ok" is
    // recorded as a test failure, with both the request and the answer dumped.
    Json run(Json request)
    {
        auto answer = driver.handle(request);
        EXPECT_TRUE(answer.value("ok", false)) << request.dump() << " -> " << answer.dump();
        return answer;
    }

    SimDriver driver;
    // Points at the device that launch_device handed back in the constructor.
    SimDevice* device { nullptr };
};

}

TEST(DriverTurns, ACommandsWritesAreFlushedAndItsClosedScreensGoneBeforeItAnswers)
{
    DriverSession session;
    // Writes the hand-over keys and pushes the editor; nothing is posted.
    session.run({ { "cmd", "open_editor" }, { "mode", "new" }, { "title", "Fresh" } });
    // False right after the command answers, which shows the editor's store writes were flushed
    // within the same turn.
    EXPECT_FALSE(session.device->store().has_unsaved_changes());

    session.run({ { "cmd", "navigate_back" } });
    session.run({ { "cmd", "open_script" }, { "index", 0 } });
    auto* prompter = session.device->top_as<scriptViewController>();
    ASSERT_NE(prompter, nullptr);
    // The weak token lets the test see whether the prompter object was destroyed, without keeping
    // it alive itself.
    auto alive = prompter->weak_token();
    session.run({ { "cmd", "navigate_back" } });
    EXPECT_TRUE(alive.expired()) << "a prompter left without a run is gone when the command answers";
}

TEST(DriverJournal, StoreWritesInOrderWithTheirKindsAndSynchronize)
{
    // An empty map instead of the default seed, so the journal shows only the writes that
    // launching makes.
    DriverSession session(std::map<std::string, Value> {});
    // Launching an empty store builds the library list and synchronizes.
    auto launched = session.run({ { "cmd", "store_journal" } })["writes"];
    EXPECT_EQ(launched, Json::parse(R"([
        {"key":"combinedDataSource","kind":"list"},
        {"key":"folders","kind":"list"},
        {"synchronize":true}])"));
    // A second call made straight away returns an empty array, because each call reports only the
    // writes since the previous one.
    EXPECT_EQ(session.run({ { "cmd", "store_journal" } })["writes"], Json::array()) << "only what came since the last call";

    session.run({ { "cmd", "open_editor" }, { "mode", "new" }, { "title", "Fresh" } });
    auto writes = session.run({ { "cmd", "store_journal" } })["writes"];
    // Only membership is checked for these two entries, not their order or the whole list, since
    // opening the editor may write other keys as well.
    EXPECT_NE(std::find(writes.begin(), writes.end(), Json { { "key", "temporaryTitle" }, { "kind", "string" } }), writes.end()) << writes.dump();
    EXPECT_NE(std::find(writes.begin(), writes.end(), Json { { "key", "isNewScript" }, { "kind", "boolean" } }), writes.end()) << writes.dump();
}

TEST(DriverJournal, TransitionsCarryTheirAnimatedFlagAndTheStatusBarItsStyle)
{
    DriverSession session;
    // The first call drains the launch's transitions, so the comparison below sees only the push
    // and the pop.
    session.run({ { "cmd", "transitions" } });
    session.run({ { "cmd", "open_script" }, { "index", 0 } });
    session.run({ { "cmd", "navigate_back" } });
    EXPECT_EQ(session.run({ { "cmd", "transitions" } })["transitions"], Json::parse(R"([
        {"kind":"push","screen":"scriptViewController","animated":true},
        {"kind":"pop","screen":"scriptViewController","animated":true}])"));

    // Presented directly rather than through a command, with animated false, to check that the
    // journal records the flag as given.
    session.device->top()->present(std::make_unique<AlertController>(session.device->context(), "T", "M", AlertStyle::Alert), false);
    session.device->alert()->dismiss(true);
    EXPECT_EQ(session.run({ { "cmd", "transitions" } })["transitions"], Json::parse(R"([
        {"kind":"present","screen":"AlertController","animated":false},
        {"kind":"dismiss","screen":"AlertController","animated":true}])"));

    EXPECT_EQ(session.run({ { "cmd", "screens" } })["statusBarStyle"], "lightContent");
}

TEST(DriverAlerts, AnActionIsChosenByItsIndexWhenTitlesRepeat)
{
    DriverSession session;
    std::vector<int> chosen;
    auto alert = std::make_unique<AlertController>(session.device->context(), "Twice", "", AlertStyle::Alert);
    alert->add_action("Same", AlertActionStyle::Default, [&](AlertController&) { chosen.push_back(0); });
    alert->add_action("Same", AlertActionStyle::Default, [&](AlertController&) { chosen.push_back(1); });
    session.device->top()->present(std::move(alert), true);

    // There are only two actions, so index 2 is out of range and refused. This goes through handle
    // directly because run would count the refusal as a failure.
    auto refused = session.driver.handle({ { "cmd", "answer" }, { "choose_index", 2 } });
    EXPECT_FALSE(refused["ok"]);
    session.run({ { "cmd", "answer" }, { "choose_index", 1 } });
    // Both actions are titled "Same", so only the index tells them apart. Only the second handler
    // ran, and answering dismissed the alert.
    EXPECT_EQ(chosen, std::vector<int> { 1 });
    EXPECT_EQ(session.device->alert(), nullptr);
}

TEST(DriverLaunch, TheClockStartsWhenToldAndTheWatchIsSupportedOrNot)
{
    SimDriver driver;
    auto answer = driver.handle({ { "cmd", "launch" }, { "start_time", 1'700'000'000 }, { "watch_supported", false } });
    ASSERT_TRUE(answer["ok"]) << answer.dump();
    // The loop's wall clock is the given start_time plus the loop's own elapsed time.
    EXPECT_DOUBLE_EQ(driver.loop().seconds_since_1970(), 1'700'000'000.0 + driver.loop().now());
    auto& device = driver.device(Json::object());
    EXPECT_FALSE(device.platform().watch->is_supported());
    // watch_supported given as a string rather than a boolean makes the launch fail.
    EXPECT_FALSE(driver.handle({ { "cmd", "launch" }, { "device", "other" }, { "watch_supported", "no" } })["ok"]);
}
