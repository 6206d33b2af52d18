/*
 * Wires one simulated device's services into an application context. access_from turns the
 * device's permission authority into the capture service's access check. install registers each
 * simulated handle under its service interface, after first giving the clock-driven services the
 * application's run loop.
 */
#include "sim_platform.h"

#include "platform/services/cloud_storage.h"
#include "platform/services/shared_instances.h"
#include "platform/ui/app_context.h"

namespace cw::sim {

std::function<bool(CaptureMediaType)> access_from(std::shared_ptr<PermissionAuthority const> permissions)
{
    return [permissions = std::move(permissions)](CaptureMediaType type) {
        // Video consults camera refusal and every other media type consults microphone refusal.
        // The lambda shares ownership of the authority and reads its status at each call, not a
        // snapshot.
        return type == CaptureMediaType::Video ? !camera_refused(*permissions) : !microphone_refused(*permissions);
    };
}

void SimPlatform::install(AppContext& context)
{
    context.services.provide<WatchSession>(watch);
    // Built fresh on each install rather than held by SimPlatform, so a test has no handle to this
    // client or to the SharedInstances below.
    context.services.provide<CloudStorageClient>(std::make_shared<RedirectCloudStorageClient>());
    context.services.provide<TextLayout>(text_layout);
    context.services.provide<ReviewPrompt>(review_prompt);
    peers->use_clock(context.loop);
    context.services.provide<PeerConnectivity>(peers);
    // One instance is registered under both interfaces, so invitations answered through
    // PeerInvitations are those raised through PeerConnectivity. The permissions registration
    // below works the same way.
    context.services.provide<PeerInvitations>(peers);
    capture->use_clock(context.loop);
    capture->access_granted = access_from(permissions);
    context.services.provide<CaptureService>(capture);
    context.services.provide<MediaService>(media);
    context.services.provide<PlayerService>(player);
    context.services.provide<PhotoLibrary>(photos);
    context.services.provide<ShareService>(share);
    context.services.provide<SharedInstances>(std::make_shared<SharedInstances>());
    context.services.provide<PermissionAuthority>(permissions);
    context.services.provide<PermissionQuestions>(permissions);
    context.services.provide<MailService>(mail);
    context.services.provide<UrlOpener>(urls);
    audio->use_clock(context.loop);
    context.services.provide<AudioService>(audio);
    context.services.provide<TextExtraction>(documents);
}

}
