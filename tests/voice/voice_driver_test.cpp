// The microphone through the automation protocol: a front end chooses what
// the simulated microphone hears and watches voice scrolling react.

#include "tests/prompter/prompter_fixture.h"
#include "tests/voice/wav_files.h"

#include "sim/sim_driver.h"

namespace cw::testing {
namespace {

using Json = nlohmann::json;

// Each test launches a device, seeds one voice-enabled script into its store and opens it on the
// prompter, sending every step as a JSON line through the driver the way a front end does.
class VoiceDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(send({ { "cmd", "launch" } })["ok"]);
        auto& store = driver.device(Json::object()).store();
        // The store is seeded after launch and before open_script, so index 0 names the "Voiced"
        // script.
        for (auto& [key, value] : store_with({ { .title = "Voiced", .text = long_text(), .voice = true } }))
            store.set(key, value);
        ASSERT_TRUE(send({ { "cmd", "open_script" }, { "index", 0 } })["ok"]);
    }

    Json send(Json request)
    {
        // The request goes through handle_line as text and the reply is parsed back. A reply that
        // is not an object fails the test but is still returned.
        auto answer = Json::parse(driver.handle_line(request.dump()));
        EXPECT_TRUE(answer.is_object());
        return answer;
    }
    // get<bool> throws if "scrolling" is missing or not a boolean, so a malformed reply fails
    // loudly.
    bool scrolling() { return send({ { "cmd", "prompter" } })["scrolling"].get<bool>(); }
    void advance(double seconds) { send({ { "cmd", "advance" }, { "seconds", seconds } }); }

    SimDriver driver;
    ScratchFolder folder;
};

TEST_F(VoiceDriver, ScriptedLevelsDriveTheText)
{
    // Each 0.1 s sample takes the next level: -24 is above the -25 threshold, -25 is not, and -10
    // is.
    ASSERT_TRUE(send({ { "cmd", "microphone_level" }, { "levels", { -24, -25, -10 } } })["ok"]);
    send({ { "cmd", "tap" }, { "name", "startButton" } });
    auto state = send({ { "cmd", "microphone" } });
    EXPECT_EQ(state["listening"], true);
    EXPECT_EQ(state["sessionActive"], true);
    EXPECT_EQ(state["sessionCategory"], "PlayAndRecord");
    EXPECT_EQ(state["levelTimer"], true);

    bool expected[] = { true, false, true, true };
    for (bool moving : expected) {
        advance(0.1);
        EXPECT_EQ(scrolling(), moving);
    }
    EXPECT_EQ(send({ { "cmd", "microphone" } })["lastLevel"], -10.0);

    // A single "level" replaces the script. -40 is below the threshold, so the next sample halts
    // the text and logs the stop.
    ASSERT_TRUE(send({ { "cmd", "microphone_level" }, { "level", -40 } })["ok"]);
    advance(0.1);
    EXPECT_FALSE(scrolling());
    auto lines = send({ { "cmd", "log" } })["lines"];
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Voice not detected, stopping scroll"), lines.end());

    send({ { "cmd", "tap" }, { "name", "stopButton" } });
    state = send({ { "cmd", "microphone" } });
    EXPECT_EQ(state["listening"], false);
    EXPECT_EQ(state["levelTimer"], false);
    // Stopping ends listening and the level timer, while the count shows the run made exactly one
    // recorder.
    EXPECT_EQ(state["recordersMade"], 1);
}

TEST_F(VoiceDriver, PlaysAWavFile)
{
    // Half a second loud, then silence, at 1 kHz.
    std::vector<float> samples(500, 0.5f);
    samples.resize(1000, 0.0f);
    auto path = folder.file("loud.wav");
    write_file(path, wav_bytes({ 1, 1000 }, samples));

    auto loaded = send({ { "cmd", "microphone_file" }, { "path", path } });
    ASSERT_TRUE(loaded["ok"]) << loaded.dump();
    EXPECT_EQ(loaded["duration"], 1.0);
    send({ { "cmd", "tap" }, { "name", "startButton" } });
    // Samples up to 0.5 s fall in the loud half; the one at 0.6 s hears only the zero padding and
    // halts the text.
    advance(0.5);
    EXPECT_TRUE(scrolling());
    advance(0.1);
    EXPECT_FALSE(scrolling());
}

TEST_F(VoiceDriver, RefusedMicrophonesAndBadRequests)
{
    // With the input refused, even a full-scale level of 0 dBFS must leave the text still and log
    // the refusal once started.
    ASSERT_TRUE(send({ { "cmd", "microphone_refuse" }, { "input", "the device is busy" } })["ok"]);
    send({ { "cmd", "microphone_level" }, { "level", 0 } });
    send({ { "cmd", "tap" }, { "name", "startButton" } });
    advance(1.0);
    EXPECT_FALSE(scrolling());
    auto lines = send({ { "cmd", "log" } })["lines"];
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Voice scrolling cannot use the microphone: the device is busy"), lines.end());

    struct Case {
        Json request;
        char const* error;
    };
    // Each request is wrong in one field. The check looks only for a fragment of the error text,
    // so the wording around it may vary.
    Case const cases[] = {
        { { { "cmd", "microphone_level" } }, "give a \"level\" or a list of \"levels\"" },
        { { { "cmd", "microphone_level" }, { "level", "loud" } }, "levels are numbers of dBFS" },
        { { { "cmd", "microphone_level" }, { "levels", Json::array() } }, "levels must be a list of numbers" },
        { { { "cmd", "microphone_file" }, { "path", folder.file("none.wav") } }, "cannot open" },
        { { { "cmd", "microphone_file" }, { "path", "x.wav" }, { "loop", 1 } }, "loop must be true or false" },
        { { { "cmd", "microphone_refuse" }, { "input", 3 } }, "field \"input\" must be a text" },
    };
    for (auto const& c : cases) {
        auto answer = send(c.request);
        EXPECT_EQ(answer["ok"], false) << c.request.dump();
        // value("error", "") yields an empty string when the reply has no error, so a reply
        // without one fails the find.
        EXPECT_NE(answer.value("error", "").find(c.error), std::string::npos) << c.request.dump() << " -> " << answer.dump();
    }
}

}
}
