// What the live program stands on: the table of services that `cuewright`
// installs, the microphone it listens to, the permission answers it keeps,
// and the notice a presenter sees when the microphone cannot hear them.

#include "platform/linux/asked_permissions.h"
#include "platform/linux/noticed_audio.h"
#include "platform/linux/pulse_audio.h"
#include "platform/linux/watch_link.h"
#include "platform/ui/app_context.h"
#include "web/back_ends.h"
#include "web_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace cw;
using namespace cw::web;
using cw::web::test::TemporaryFolder;

namespace {

// Indexes the platform table by service name; if two entries share a name, the later one
// overwrites the earlier.
std::map<std::string, LinuxPlatform::Entry> entries(LinuxPlatform const& platform)
{
    std::map<std::string, LinuxPlatform::Entry> by_service;
    for (auto const& entry : platform.table())
        by_service[entry.service] = entry;
    return by_service;
}

// Builds and launches a LiveDevice in a temporary folder. The device is declared last, so it is
// destroyed before the folder, loop and page it was given.
struct LiveRig {
    explicit LiveRig(std::optional<std::string> mic_file = std::nullopt)
    {
        LiveDeviceSetup setup;
        setup.platform.paths = Paths { folder.path() };
        // The folders are created before launch, so the device starts with its paths present.
        setup.platform.paths.ensure_folders();
        setup.platform.mic_file = std::move(mic_file);
        setup.platform.test_camera = true;
        device = std::make_unique<LiveDevice>(loop, std::move(setup), page);
        device->launch();
    }

    TemporaryFolder folder;
    RunLoop loop;
    PageServices page;
    std::unique_ptr<LiveDevice> device;
};

}

// Every listed service must appear in the table with its stand_in flag false. The checks below
// also confirm that the audio and permission services are the wrapping classes, and that URL
// opening goes to the page's own opener, compared by pointer.
TEST(LivePlatform, EveryServiceIsRealOrANamedStandIn)
{
    LiveRig rig;
    auto table = entries(rig.device->platform());
    struct Expected {
        char const* service;
        bool stand_in;
    };
    for (auto const& [service, stand_in] : std::initializer_list<Expected> {
             { "library store", false }, { "microphone", false }, { "document reading", false },
             { "links, mail and share", false }, { "permissions", false }, { "text layout", false },
             { "camera", false }, { "media", false }, { "photo library", false }, { "player", false },
             { "peer link", false }, { "watch", false } }) {
        SCOPED_TRACE(service);
        ASSERT_TRUE(table.contains(service));
        EXPECT_EQ(table[service].stand_in, stand_in);
    }
    EXPECT_EQ(table["microphone"].back_end, "PulseAudio");
    auto& services = rig.device->context().services;
    EXPECT_NE(dynamic_cast<NoticedAudioService*>(services.find<AudioService>()), nullptr);
    EXPECT_NE(dynamic_cast<AskedPermissions*>(services.find<PermissionAuthority>()), nullptr);
    EXPECT_EQ(services.find<UrlOpener>(), rig.page.urls.get());

    // One start-up line names every stand-in.
    auto lines = rig.device->log().take_new_lines();
    auto line = std::find_if(lines.begin(), lines.end(), [](auto const& l) { return l.starts_with("Stand-ins in use: "); });
    ASSERT_NE(line, lines.end());
    for (auto const* name : { "microphone", "camera", "media", "photo library", "peer link", "watch" })
        EXPECT_EQ(line->find(name), std::string::npos) << *line;
    EXPECT_NE(dynamic_cast<WatchLink*>(services.find<WatchSession>()), nullptr);
}

// A WAV file given to the rig replaces the microphone: the table marks it as flagged with a back
// end naming the path, the start-up line mentions it, and a missing file reports a problem.
TEST(LivePlatform, AMicFileStandsInForTheMicrophoneAndSaysSo)
{
    TemporaryFolder sound;
    auto wav = sound.path() + "/voice.wav";
    // One second of a loud tone, 16-bit mono at 8 kHz.
    std::string samples;
    for (int i = 0; i < 8000; ++i) {
        // The sign flips every 8 samples, so the square wave's period is 16 samples, which gives
        // 500 Hz at 8000 samples per second.
        auto value = static_cast<std::int16_t>(i % 16 < 8 ? 12000 : -12000);
        samples.append(reinterpret_cast<char const*>(&value), 2);
    }
    // Little-endian encoders for the 32-bit and 16-bit header fields.
    auto le32 = [](std::uint32_t v) { return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) }; };
    auto le16 = [](std::uint16_t v) { return std::string { char(v), char(v >> 8) }; };
    // The RIFF size is 36 plus the data length. The fmt chunk is 16 bytes: format 1 (PCM), 1
    // channel, 8000 Hz, byte rate 16000 (8000 × 2 bytes), block align 2 and 16 bits per sample.
    // The data chunk then holds 16000 bytes.
    files::write(wav, "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(samples.size()) + samples);
    ASSERT_EQ(mic_file_problem(wav), std::nullopt);

    LiveRig rig(wav);
    auto table = entries(rig.device->platform());
    EXPECT_TRUE(table["microphone"].stand_in);
    EXPECT_EQ(table["microphone"].back_end, "WAV file " + wav);
    EXPECT_NE(rig.device->platform().stand_ins_line().find("microphone (WAV file "), std::string::npos);
    EXPECT_TRUE(mic_file_problem(sound.path() + "/missing.wav").has_value());
}

// Requests for the same kind share one pending question, questions queue in the order asked, and
// answers reach callbacks only through posted work. Answers are stored in `file`, a new instance
// reads them back, and removing the file returns every kind to NotDetermined.
TEST(LivePlatform, PermissionAnswersAreAskedOnceAndRemembered)
{
    TemporaryFolder folder;
    auto file = folder.path() + "/permissions";
    RunLoop loop;
    auto post = [&loop](std::function<void()> work) { loop.post(std::move(work)); };
    {
        AskedPermissions permissions(file, post);
        std::vector<bool> answers;
        permissions.request_camera_access([&](bool granted) { answers.push_back(granted); });
        permissions.request_camera_access([&](bool granted) { answers.push_back(granted); });
        permissions.request_record_permission([&](bool granted) { answers.push_back(granted); });
        // The two camera requests give a single Camera question, followed by Microphone.
        EXPECT_EQ(permissions.pending_questions(), (std::vector { PermissionKind::Camera, PermissionKind::Microphone }));
        // Photo library was never asked, so answering it is refused.
        EXPECT_FALSE(permissions.answer_question(PermissionKind::PhotoLibrary, true));
        EXPECT_TRUE(permissions.answer_question(PermissionKind::Camera, true));
        EXPECT_TRUE(answers.empty()) << "answers arrive in a later turn";
        loop.run_pending();
        // Both camera callbacks receive the one answer.
        EXPECT_EQ(answers, (std::vector { true, true }));
        EXPECT_TRUE(permissions.answer_question(PermissionKind::Microphone, false));
        loop.run_pending();
        EXPECT_EQ(answers, (std::vector { true, true, false }));
    }
    AskedPermissions again(file, post);
    EXPECT_EQ(again.camera_status(), AuthorizationStatus::Authorized);
    EXPECT_EQ(again.record_permission(), RecordPermission::Denied);
    EXPECT_EQ(again.photo_library_status(), AuthorizationStatus::NotDetermined);
    bool asked_again = false;
    again.request_record_permission([&](bool granted) { asked_again = !granted; });
    // A decided kind raises no question; its stored answer is still delivered through the loop,
    // which is why run_pending comes before the check.
    EXPECT_TRUE(again.pending_questions().empty()) << "a decided permission is not asked again";
    loop.run_pending();
    EXPECT_TRUE(asked_again);

    // Forgetting the answers asks again.
    files::remove(file);
    AskedPermissions reset(file, post);
    EXPECT_EQ(reset.camera_status(), AuthorizationStatus::NotDetermined);
}

TEST(LivePlatform, AMicrophoneThatCannotHearPutsUpANotice)
{
    TemporaryFolder folder;
    RunLoop loop;
    Log log;
    auto notices = std::make_shared<PlatformNotices>();
    // The server path points into an empty temporary folder, so no sound server is there. Either
    // no recorder is made or record() fails, and either way the wrapper must post a notice.
    auto pulse = std::make_shared<PulseAudioService>(loop, log, PulseAudioOptions { "unix:" + folder.path() + "/no-server", "" });
    NoticedAudioService audio(pulse, notices);
    std::string error;
    auto recorder = audio.make_recorder("/dev/null", {}, error);
    if (recorder) {
        EXPECT_FALSE(recorder->record());
    }
    auto current = notices->current();
    ASSERT_TRUE(current.contains("microphone"));
    // The notice is keyed by "microphone", and its text begins with a fixed sentence followed by
    // the reason.
    EXPECT_TRUE(current["microphone"].starts_with("Voice scrolling cannot hear you: ")) << current["microphone"];
}
