// The GStreamer back ends made together follow the presenter's permission
// answers, as the live program's platform table installs them.

#include "tests/linux_media/media_test_support.h"

#include "platform/linux/gst/gst_services.h"
#include "platform/services/service_registry.h"
#include "platform/sim/sim_permissions.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace cw::testing {
namespace {

TEST(GstServices, AccessFollowsThePermissionAnswersAndTheFirstSaveAsks)
{
    sim::PlatformQueue queue;
    auto permissions = std::make_shared<sim::SimPermissions>(queue);
    // The camera is refused and the microphone granted, so the two kinds of input must come out
    // differently from one registry.
    permissions->set_camera_status(AuthorizationStatus::Denied);
    permissions->set_record_permission(RecordPermission::Granted);
    TempFolder folder;
    gst::GstServiceOptions options;
    options.test_camera = true;
    options.videos_folder = folder.file("Videos");
    auto services = gst::make_gst_services(options, permissions);
    ServiceRegistry registry;
    services.install(registry);
    // install must register the very objects that were made, not copies, under each interface.
    ASSERT_EQ(registry.find<CaptureService>(), services.capture.get());
    ASSERT_EQ(registry.find<MediaService>(), services.media.get());
    ASSERT_EQ(registry.find<PhotoLibrary>(), services.photo_library.get());

    auto& capture = registry.get<CaptureService>();
    std::optional<CaptureError> error;
    // With the camera denied no video input is made, while the granted microphone gets one.
    EXPECT_FALSE(capture.device_input_with_device(capture.default_device_with_media_type(CaptureMediaType::Video), error));
    EXPECT_TRUE(capture.device_input_with_device(capture.default_device_with_media_type(CaptureMediaType::Audio), error));
    // Not asked yet: the input is made, and films once access is granted.
    permissions->set_camera_status(AuthorizationStatus::NotDetermined);
    // Unlike Denied, NotDetermined still yields an input, but may_use stays false until the status
    // becomes Authorized.
    EXPECT_TRUE(capture.device_input_with_device(capture.default_device_with_media_type(CaptureMediaType::Video), error));
    EXPECT_FALSE(services.capture->may_use(CaptureMediaType::Video));
    permissions->set_camera_status(AuthorizationStatus::Authorized);
    EXPECT_TRUE(services.capture->may_use(CaptureMediaType::Video));

    std::ofstream(folder.file("take.mov")) << "movie";
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> saved;
    registry.get<PhotoLibrary>().perform_changes_creating_video_asset_from_file_url(folder.file("take.mov"), [&](bool success, std::string const&) {
        std::lock_guard lock(mutex);
        saved = success;
        done.notify_all();
    });
    // The save does not copy at once. It first asks for photo library access, and that question
    // stays pending until it is answered.
    ASSERT_EQ(permissions->pending_questions(), std::vector { cw::PermissionKind::PhotoLibrary });
    permissions->answer_photo_library(AuthorizationStatus::Authorized);
    // Draining the queue delivers the answer. The save then completes and sets saved, which the
    // test waits on for at most 30 seconds.
    queue.drain();
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(30), [&] { return saved.has_value(); });
    EXPECT_EQ(saved, std::optional(true));
    // The copy keeps the take's file name inside the configured videos folder.
    EXPECT_TRUE(std::filesystem::exists(folder.file("Videos/take.mov")));
}

}
}
