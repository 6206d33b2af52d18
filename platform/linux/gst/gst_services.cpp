/*
 * Builds the three GStreamer back ends from the options and, when a permission authority is given,
 * turns its camera, record-permission and photo-library answers into the access checks those back
 * ends call; without one both checks stay empty.
 */
#include "gst_services.h"

#include "platform/services/permissions.h"
#include "platform/services/service_registry.h"

namespace cw::gst {

GstServices make_gst_services(GstServiceOptions options, std::shared_ptr<PermissionAuthority> permissions)
{
    CaptureOptions capture;
    capture.test_camera = options.test_camera;
    capture.camera_positions = std::move(options.camera_positions);
    capture.log = options.log;
    capture.deliver = std::move(options.deliver_takes);
    FolderPhotoLibrary::AccessCheck photo_access;
    if (permissions) {
        // Camera status Authorized grants, NotDetermined stays undecided, and every other status
        // refuses; any media type other than Video is treated as the microphone.
        capture.access = [permissions](CaptureMediaType type) {
            if (type == CaptureMediaType::Video) {
                auto status = permissions->camera_status();
                return status == AuthorizationStatus::Authorized ? CaptureAccess::Granted
                    : status == AuthorizationStatus::NotDetermined ? CaptureAccess::Undecided
                                                                   : CaptureAccess::Refused;
            }
            auto permission = permissions->record_permission();
            return permission == RecordPermission::Granted ? CaptureAccess::Granted
                : permission == RecordPermission::Undetermined ? CaptureAccess::Undecided
                                                               : CaptureAccess::Refused;
        };
        // A decided status answers at once; an undecided one asks the presenter and answers with
        // the status then given, so the callback may run later.
        photo_access = [permissions](std::function<void(bool)> answer) {
            auto status = permissions->photo_library_status();
            if (status != AuthorizationStatus::NotDetermined)
                return answer(status == AuthorizationStatus::Authorized);
            permissions->request_photo_library_authorization([answer](AuthorizationStatus now) { answer(now == AuthorizationStatus::Authorized); });
        };
    }
    return {
        std::make_shared<GstCaptureService>(std::move(capture)),
        std::make_shared<GstMediaService>(),
        std::make_shared<FolderPhotoLibrary>(std::move(photo_access), std::move(options.videos_folder)),
    };
}

void GstServices::install(ServiceRegistry& services) const
{
    services.provide<CaptureService>(capture);
    services.provide<MediaService>(media);
    services.provide<PhotoLibrary>(photo_library);
}

}
