// The remote control's automation commands: the remote sender screen.
// The sender's buttons and slider go through "tap" and "set_value".

#include "driver.h"

#include "prompter/scriptViewController.h"
#include "remote/RemoteCommandSenderViewController.h"
#include "shell/prompter_driving.h"
#include "platform/ui/app_context.h"

namespace cw {

using Json = nlohmann::json;

// Cross-device deliveries need several rounds: a send on one device lands
// on another's platform queue.
static RemoteCommandSenderViewController& sender(Device& device)
{
    auto* shown = device.top_as<RemoteCommandSenderViewController>();
    if (!shown)
        throw DriverError("the remote sender screen is not the top screen");
    return *shown;
}

// Presents the screen registered as "RemoteID" over whatever is on top, animated, then settles
// through the driver rather than just this device; the reply names the class now on top, so a
// caller can tell whether the sender appeared.
static Json open_remote(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto* top = device.top();
    if (!top)
        throw DriverError("no screen to present from");
    auto screen = device.context().storyboard.instantiate(device.context(), "RemoteID");
    if (!screen)
        throw DriverError("no remote sender screen in the layout");
    top->present(std::move(screen), true);
    driver.settle_everything();
    return { { "top", device.top()->class_name() } };
}

static Json remote_state(Driver& driver, Json const& request)
{
    auto& screen = sender(driver.device(request));
    Json peers = Json::array();
    // session() is dereferenced unchecked, so the sender must have a session; peers are listed by
    // display name.
    for (auto const& peer : screen.session()->connected_peers())
        peers.push_back(peer.display_name);
    return {
        { "myPeerID", screen.myPeerID.display_name },
        { "slider", { { "value", screen.slider->value() }, { "minimum", screen.slider->minimum_value }, { "maximum", screen.slider->maximum_value } } },
        { "activityIndicatorAnimating", screen.activityIndicator->is_animating() },
        { "connectedPeers", peers },
    };
}

// Data as a peer's session would deliver it to the prompter on top.
static PeerInvitations& invitations(Device& device)
{
    // Fails when the device's services hold no PeerInvitations, so both invitation commands need
    // one registered.
    auto* invitations = device.context().services.find<PeerInvitations>();
    if (!invitations)
        throw DriverError("this device's peer link asks no questions");
    return *invitations;
}

// The platform's accept/decline question for remote senders.
static Json peer_invitations(Driver& driver, Json const& request)
{
    Json list = Json::array();
    // Each waiting invitation is listed as its from and to fields, in the order
    // invitations_waiting gives them.
    for (auto const& invitation : invitations(driver.device(request)).invitations_waiting())
        list.push_back({ { "from", invitation.from }, { "to", invitation.to } });
    return { { "invitations", list } };
}

static Json peer_answer(Driver& driver, Json const& request)
{
    // accept must be a JSON boolean. A missing from becomes the empty string and is passed to
    // answer_invitation as it is, and any false answer from it is reported as "no such
    // invitation".
    if (!request.contains("accept") || !request["accept"].is_boolean())
        throw DriverError("accept must be true or false");
    auto from = request.value("from", std::string {});
    if (!invitations(driver.device(request)).answer_invitation(request["accept"].get<bool>(), from))
        throw DriverError("no such invitation");
    driver.settle_everything();
    return {};
}

void register_remote_commands(Driver& driver)
{
    driver.add_command("open_remote", open_remote);
    driver.add_command("remote", remote_state);
    driver.add_command("peer_invitations", peer_invitations);
    driver.add_command("peer_answer", peer_answer);
    // settle answers an empty object, while the other commands' return {} gives nlohmann's null
    // value.
    driver.add_command("settle", [](Driver& d, Json const&) { d.settle_everything(); return Json::object(); });
}

}
