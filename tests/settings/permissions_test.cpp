// Asking for the camera, the photo library and the microphone when
// recording or voice scrolling is turned on.

#include "settings_fixture.h"

#include "platform/services/shared_instances.h"
#include "platform/ui/alert_controller.h"
#include "settings/LFPermissionMgr.h"

#include <atomic>
#include <thread>

namespace cw::testing {
namespace {

using cw::PermissionKind;

// Alert messages are compared whole, so any change to the wording must be made here too.
constexpr char recording_message[] = "In order to enable screen recording, you will need to give permission to Cuewright to access your camera, microphone and photos. If you've already declined this, you can enable them in your device settings.";
constexpr char magic_message[] = "In order to enable magic scrolling, you will need to give permission to Cuewright to access your microphone. If you've already declined this, you can enable it in your device settings.";

// What one access operation answered, and when.
struct Answers {
    // Each call of the completion appends its answer, so a second call shows as a second entry.
    std::vector<bool> values;
    LFPermissionMgr::Completion completion()
    {
        // The lambda captures this, so the Answers must outlive the access call; each case keeps
        // it on the stack until its checks are done.
        return [this](bool granted) { values.push_back(granted); };
    }
};

class PermissionManager : public SettingsTest {
protected:
    // Every test starts from a launched device, so the shared manager has a context to live in.
    void SetUp() override { launch(); }
    // The manager comes from the device's context, not a global, so two devices get two managers.
    LFPermissionMgr& manager() { return LFPermissionMgr::sharedInstance(device->context()); }
};

TEST_F(PermissionManager, OnlyTheAuthorisedStatusIsGranted)
{
    struct Case {
        char const* label;
        std::function<void(sim::SimPermissions&)> set;
        void (LFPermissionMgr::*access)(LFPermissionMgr::Completion);
        bool granted;
    };
    // Each helper turns a status into a setter, so the table can hold camera, microphone and photo
    // cases side by side.
    auto camera = [](AuthorizationStatus s) { return [s](sim::SimPermissions& p) { p.set_camera_status(s); }; };
    auto mic = [](RecordPermission s) { return [s](sim::SimPermissions& p) { p.set_record_permission(s); }; };
    auto photos = [](AuthorizationStatus s) { return [s](sim::SimPermissions& p) { p.set_photo_library_status(s); }; };
    Case const cases[] = {
        { "camera authorised", camera(AuthorizationStatus::Authorized), &LFPermissionMgr::accessCamera, true },
        { "camera restricted", camera(AuthorizationStatus::Restricted), &LFPermissionMgr::accessCamera, false },
        { "camera denied", camera(AuthorizationStatus::Denied), &LFPermissionMgr::accessCamera, false },
        { "camera, a later status", camera(AuthorizationStatus { 7 }), &LFPermissionMgr::accessCamera, false },
        { "microphone granted", mic(RecordPermission::Granted), &LFPermissionMgr::accessMic, true },
        { "microphone denied", mic(RecordPermission::Denied), &LFPermissionMgr::accessMic, false },
        { "microphone, a later code", mic(RecordPermission { four_char_code("abcd") }), &LFPermissionMgr::accessMic, false },
        { "photos authorised", photos(AuthorizationStatus::Authorized), &LFPermissionMgr::accessPhoto, true },
        { "photos limited", photos(AuthorizationStatus { 4 }), &LFPermissionMgr::accessPhoto, false },
        { "photos denied", photos(AuthorizationStatus::Denied), &LFPermissionMgr::accessPhoto, false },
    };
    // Only Authorized or Granted answer true; every other decided status, including unnamed raw
    // values such as 7, 4 or a new four-character code, answers false.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        c.set(permissions());
        Answers answers;
        (manager().*c.access)(answers.completion());
        // A decided status is answered inside the access call, with no question put to the
        // platform.
        EXPECT_EQ(answers.values, std::vector<bool> { c.granted }) << "answered inside the call";
        EXPECT_TRUE(permissions().pending_questions().empty());
        device->settle();
        // Settling afterwards must not deliver a second answer.
        EXPECT_EQ(answers.values.size(), 1u);
    }
    // The raw values of two RecordPermission cases are pinned as numbers.
    EXPECT_EQ(static_cast<std::uint32_t>(RecordPermission::Granted), 1735552628u);
    EXPECT_EQ(static_cast<std::uint32_t>(RecordPermission::Undetermined), 1970168948u);
}

TEST_F(PermissionManager, AnUndecidedStatusAsksAndPassesTheAnswerOn)
{
    struct Case {
        char const* label;
        void (LFPermissionMgr::*access)(LFPermissionMgr::Completion);
        PermissionKind kind;
        std::function<bool(sim::SimPermissions&)> answer;
        bool granted;
    };
    Case const cases[] = {
        { "camera yes", &LFPermissionMgr::accessCamera, PermissionKind::Camera, [](auto& p) { return p.answer_camera(true); }, true },
        { "camera no", &LFPermissionMgr::accessCamera, PermissionKind::Camera, [](auto& p) { return p.answer_camera(false); }, false },
        { "microphone yes", &LFPermissionMgr::accessMic, PermissionKind::Microphone, [](auto& p) { return p.answer_microphone(true); }, true },
        { "microphone no", &LFPermissionMgr::accessMic, PermissionKind::Microphone, [](auto& p) { return p.answer_microphone(false); }, false },
        { "photos authorised", &LFPermissionMgr::accessPhoto, PermissionKind::PhotoLibrary, [](auto& p) { return p.answer_photo_library(AuthorizationStatus::Authorized); }, true },
        { "photos limited", &LFPermissionMgr::accessPhoto, PermissionKind::PhotoLibrary, [](auto& p) { return p.answer_photo_library(AuthorizationStatus { 4 }); }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        // Every status is reset to undecided, so each access must ask.
        permissions().reset_all();
        Answers answers;
        (manager().*c.access)(answers.completion());
        // Asking leaves the completion uncalled until the platform answers.
        EXPECT_TRUE(answers.values.empty());
        EXPECT_EQ(permissions().pending_questions(), std::vector<PermissionKind> { c.kind });
        // The assertion requires that the answer found the pending question.
        ASSERT_TRUE(c.answer(permissions()));
        EXPECT_TRUE(answers.values.empty()) << "the answer comes on the platform's queue";
        // Draining the platform's queue is what delivers the answer; the limited photo status of 4
        // arrives as false.
        device->platform().queue.drain();
        EXPECT_EQ(answers.values, std::vector<bool> { c.granted });
    }
}

TEST_F(PermissionManager, OneSharedInstancePerApplication)
{
    auto& first = manager();
    // Asking again from the same context returns the same object.
    EXPECT_EQ(&manager(), &first);

    // A second device, even launched, owns a separate manager.
    RunLoop other_loop;
    SimDevice other(other_loop);
    other.launch();
    EXPECT_NE(&LFPermissionMgr::sharedInstance(other.context()), &first);

    // Several threads asking for a fresh application's manager at once all
    // get the same one, made once.
    SimDevice fresh(other_loop);
    std::atomic<int> made { 0 };
    std::vector<std::thread> threads;
    std::vector<LFPermissionMgr*> seen(8);
    auto& instances = fresh.context().services.get<SharedInstances>();
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            // The factory counts its calls, so the test can show that only one thread built a
            // manager.
            seen[i] = &instances.get<LFPermissionMgr>([&] {
                ++made;
                return std::make_unique<LFPermissionMgr>(*fresh.platform().permissions);
            });
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(made.load(), 1);
    for (auto* manager : seen)
        EXPECT_EQ(manager, seen[0]);
    // sharedInstance finds the manager the threads made, so it reads the same SharedInstances
    // slot.
    EXPECT_EQ(&LFPermissionMgr::sharedInstance(fresh.context()), seen[0]);
}

using Permissions = SettingsTest;

TEST_F(Permissions, EverythingGrantedStoresRecordingBeforeTheToggleReturns)
{
    launch({ ScriptSeed {}, ScriptSeed { .title = "Two" } }, 1);
    auto& settings = open_settings();
    // All three permissions are granted beforehand, so the whole chain finishes inside the toggle.
    permissions().grant_all();
    api(settings).videoSwitch()->user_toggle();
    // Slot 1 is the selected script; slot 0 stays false.
    EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { false, true }));
    for (auto line : { "camera access granted", "photo access granted", "mic access granted", "All permissions granted so saved state of recording video" })
        EXPECT_TRUE(logged(line)) << line;
    EXPECT_TRUE(is_shown(settings)) << "no alert";
    EXPECT_TRUE(api(settings).videoSwitch()->is_on());
    EXPECT_TRUE(api(settings).videoMessageView()->hidden);
    for (auto kind : { PermissionKind::Camera, PermissionKind::PhotoLibrary, PermissionKind::Microphone })
        EXPECT_EQ(permissions().questions_asked(kind), 0);
}

TEST_F(Permissions, AQuestionAnsweredLaterIsHandledOnTheMainQueue)
{
    launch({ ScriptSeed {}, ScriptSeed { .title = "Two" } }, 1);
    auto& settings = open_settings();
    // Photos are denied and the camera undecided, so the chain must wait for the camera answer and
    // then stop at photos.
    permissions().set_photo_library_status(AuthorizationStatus::Denied);
    api(settings).videoSwitch()->user_toggle();

    EXPECT_EQ(permissions().pending_questions(), std::vector<PermissionKind> { PermissionKind::Camera });
    EXPECT_TRUE(api(settings).videoSwitch()->is_on()) << "on while the presenter thinks";
    // Until the answer, the switch stays on and nothing is stored.
    EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { false, false }));

    permissions().answer_camera(true);
    // Draining the platform's queue hands the answer to the main run loop, but no handler has run
    // yet.
    device->platform().queue.drain();
    EXPECT_FALSE(logged("camera access granted")) << "the platform's thread only hands the answer on";
    // Running the main loop runs the handler, which logs, moves on to photos and stops there.
    loop.run_pending();

    EXPECT_TRUE(logged("camera access granted"));
    EXPECT_TRUE(logged("photo access not granted"));
    EXPECT_EQ(permissions().questions_asked(PermissionKind::Camera), 1);
    EXPECT_EQ(permissions().questions_asked(PermissionKind::PhotoLibrary), 0);
    // The microphone is never asked, because the chain ended at the photo refusal.
    EXPECT_EQ(permissions().questions_asked(PermissionKind::Microphone), 0);
    EXPECT_FALSE(api(settings).videoSwitch()->is_on());
    EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { false, false }));
    auto* alert = device->alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->style(), AlertStyle::Alert);
    EXPECT_EQ(alert->alert_title(), "Please Check Permissions");
    EXPECT_EQ(alert->message(), recording_message);
    // The alert has a single default-style Ok action, and choosing it leaves the settings screen
    // shown.
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].style, AlertActionStyle::Default);
    EXPECT_TRUE(settings.last_presentation_animated());
    EXPECT_TRUE(device->choose("Ok"));
    EXPECT_TRUE(is_shown(settings));
}

TEST_F(Permissions, EachRefusalInTheRecordingChainStopsIt)
{
    struct Case {
        char const* label;
        AuthorizationStatus camera, photos;
        RecordPermission mic;
        char const* line;
    };
    // Each case refuses exactly one step, so the chain must stop at that step with the matching
    // log line.
    Case const cases[] = {
        { "camera", AuthorizationStatus::Restricted, AuthorizationStatus::Authorized, RecordPermission::Granted, "camera access not granted" },
        { "photos", AuthorizationStatus::Authorized, AuthorizationStatus { 4 }, RecordPermission::Granted, "photo access not granted" },
        { "microphone", AuthorizationStatus::Authorized, AuthorizationStatus::Authorized, RecordPermission::Denied, "mic access not granted" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        launch({ ScriptSeed { .recording = true } });
        auto& settings = open_settings();
        // set_on changes the switch without a user action, so the toggle that follows turns
        // recording on.
        api(settings).videoSwitch()->set_on(false);
        permissions().set_camera_status(c.camera);
        permissions().set_photo_library_status(c.photos);
        permissions().set_record_permission(c.mic);
        api(settings).videoSwitch()->user_toggle();
        EXPECT_TRUE(logged(c.line));
        EXPECT_FALSE(logged("All permissions granted so saved state of recording video"));
        // The seeded true is replaced by false when the chain stops.
        EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { false }));
        EXPECT_FALSE(api(settings).videoSwitch()->is_on());
        ASSERT_NE(device->alert(), nullptr);
        EXPECT_EQ(device->alert()->message(), recording_message);
    }
}

TEST_F(Permissions, MicrophoneRefusedForMagicScrollingLeavesRecordingAlone)
{
    launch({ ScriptSeed { .recording = true } });
    auto& settings = open_settings();
    // Only the microphone is refused; recording was seeded on and must stay on.
    permissions().set_record_permission(RecordPermission::Denied);
    api(settings).magicSwitch()->user_toggle();

    EXPECT_TRUE(logged("mic access not granted"));
    EXPECT_FALSE(api(settings).magicSwitch()->is_on());
    EXPECT_EQ(stored(keys::isMagicScrollingArray), (List { false }));
    EXPECT_TRUE(api(settings).videoSwitch()->is_on());
    EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { true }));
    ASSERT_NE(device->alert(), nullptr);
    EXPECT_EQ(device->alert()->alert_title(), "Please Check Permissions");
    // Magic scrolling has its own message, which names only the microphone.
    EXPECT_EQ(device->alert()->message(), magic_message);
}

TEST_F(Permissions, TheMicrophoneGrantedForMagicScrollingIsNotAskedAgainForRecording)
{
    launch();
    auto& settings = open_settings();
    // Camera and photos are decided, so only the microphone question is open when magic scrolling
    // is turned on.
    permissions().set_camera_status(AuthorizationStatus::Authorized);
    permissions().set_photo_library_status(AuthorizationStatus::Authorized);

    api(settings).magicSwitch()->user_toggle();
    // Nothing is stored while the microphone question is open.
    EXPECT_EQ(stored(keys::isMagicScrollingArray), (List { false })) << "not before the answer";
    permissions().answer_microphone(true);
    device->settle();
    EXPECT_TRUE(logged("mic access granted"));
    EXPECT_EQ(stored(keys::isMagicScrollingArray), (List { true }));

    api(settings).videoSwitch()->user_toggle();
    EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { true }));
    // Recording reads the microphone status the first question settled, so the microphone was
    // asked only once.
    EXPECT_EQ(permissions().questions_asked(PermissionKind::Microphone), 1);
}

TEST_F(Permissions, TurningOffNeedsNoPermission)
{
    // Both features start on, so both toggles turn them off.
    launch({ ScriptSeed { .voice = true, .recording = true } });
    auto& settings = open_settings();
    // Every permission is refused, so any check would fail.
    permissions().deny_all();
    // The message view is unhidden first, so turning recording off can be seen to hide it.
    api(settings).videoMessageView()->hidden = false;
    api(settings).videoSwitch()->user_toggle();
    api(settings).magicSwitch()->user_toggle();
    EXPECT_TRUE(logged("Called code because video switch was off"));
    EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { false }));
    EXPECT_EQ(stored(keys::isMagicScrollingArray), (List { false }));
    EXPECT_TRUE(api(settings).videoMessageView()->hidden);
    // Turning off asks nothing and shows no alert.
    EXPECT_EQ(device->alert(), nullptr);
}

TEST_F(Permissions, AnAnswerAfterTheScreenWentStillRunsTheChain)
{
    struct Case {
        char const* label;
        bool close;
    };
    for (auto const& c : { Case { "swiped away", false }, Case { "closed, storing the switch on", true } }) {
        SCOPED_TRACE(c.label);
        launch();
        auto& settings = open_settings();
        // The toggle leaves a camera question open when the screen goes.
        api(settings).videoSwitch()->user_toggle();
        if (c.close) {
            // closeSettings is called directly, and settling runs its save before the store is
            // read.
            settings.closeSettings();
            device->settle();
            // The close stores true because the switch shows on, although no permission has been
            // granted yet.
            EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { true })) << "the close stored the switch as shown";
        } else {
            swipe_away(settings);
        }
        EXPECT_FALSE(is_shown(settings));

        // A grant goes on to the next question.
        permissions().answer_camera(true);
        device->settle();
        EXPECT_TRUE(logged("camera access granted"));
        // After the camera grant the chain asks for the photo library next, with the screen
        // already gone.
        EXPECT_EQ(permissions().pending_questions(), std::vector<PermissionKind> { PermissionKind::PhotoLibrary });

        // The first refusal stores false.
        permissions().answer_photo_library(AuthorizationStatus::Denied);
        device->settle();
        EXPECT_TRUE(logged("photo access not granted"));
        // The photo refusal overwrites whatever was stored with false, whichever way the screen
        // left.
        EXPECT_EQ(stored(keys::isRecordingVideoArray), (List { false }));
        EXPECT_EQ(permissions().questions_asked(PermissionKind::Microphone), 0);
        // The context holds the screen while answers are pending and releases it when the chain
        // ends.
        EXPECT_TRUE(device->context().held_screens().empty()) << "released once the chain has ended";
    }
}

}
}
