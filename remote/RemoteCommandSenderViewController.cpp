/*
 * Runs the remote sender screen. loadView builds the layout and ties each control to one action.
 * viewDidLoad makes this device's peer session and a browser that invites prompters as they are
 * found. Each action encodes one message and sends it over the session to the peers connected at
 * that moment. Session state changes are deferred to the main queue, where they move the activity
 * indicator and rewrite the status line from the connected count. The send methods use the session
 * unchecked, so they expect viewDidLoad to have run.
 */
#include "RemoteCommandSenderViewController.h"

#include "remote/peer_protocol.h"
#include "remote/sender_layout.h"
#include "platform/foundation/format.h"
#include "platform/ui/app_context.h"

namespace cw {

RemoteCommandSenderViewController::RemoteCommandSenderViewController(AppContext& context)
    : Screen(context)
{
    modal_presentation_style = ModalPresentationStyle::FullScreen;
}

RemoteCommandSenderViewController::~RemoteCommandSenderViewController()
{
    // Browsing ends first, so nothing found in between is invited into a
    // session that is going away; then the session leaves its prompters.
    if (m_browser)
        m_browser->set_delegate(nullptr);
    m_browser.reset();
    if (m_session)
        m_session->set_delegate(nullptr);
    m_session.reset();
}

void RemoteCommandSenderViewController::loadView()
{
    SenderOutlets outlets;
    // build_sender_view fills every outlet. Only the slider, the indicator and the status label
    // are kept as members; the buttons are reached only through the tap handlers set here.
    auto root = build_sender_view(context().window.size(), outlets);
    slider = outlets.slider;
    activityIndicator = outlets.activityIndicator;
    statusLabel = outlets.statusLabel;
    outlets.startButton->on_tap = [this] { sendStartCommand(); };
    outlets.stopButton->on_tap = [this] { stopStartCommand(); };
    outlets.backToStartButton->on_tap = [this] { backToStartCommand(); };
    outlets.backButton->on_tap = [this, button = outlets.backButton] { back(button); };
    slider->on_value_changed = [this](Slider& changed) { sliderValueChanged(changed); };
    // The view tree takes ownership of the controls here, so the raw outlet pointers stay valid
    // for as long as the view does.
    set_view(std::move(root));
}

void RemoteCommandSenderViewController::viewDidLoad()
{
    Screen::viewDidLoad();
    auto& peers = context().services.get<PeerConnectivity>();
    // The name comes from the same helper the prompter's receiver uses, so both ends carry the
    // shared name prefix that the browser checks for.
    myPeerID = PeerID { remote::peer_display_name(context().window.device_name) };
    // The session is made before the browser, because each peer the browser finds is invited into
    // this session.
    m_session = peers.make_session(myPeerID);
    m_session->set_delegate(this);
    m_browser = peers.make_browser(myPeerID, remote::peer_service_type);
    m_browser->set_delegate(this);
    m_browser->start_browsing_for_peers();
    // Shows the no-prompter text at once, since no peer can be connected yet.
    showConnectedCount();
}

void RemoteCommandSenderViewController::showConnectedCount()
{
    // Zero when no session exists yet. For example, three connected peers give "Connected to 3
    // prompters."
    auto count = m_session ? m_session->connected_peers().size() : 0;
    if (count == 0)
        statusLabel->text = "No prompter is connected. Open a script on a device nearby that runs Cuewright; it connects by itself.";
    else if (count == 1)
        statusLabel->text = "Connected to 1 prompter.";
    else
        statusLabel->text = format("Connected to %d prompters.", { static_cast<std::int64_t>(count) });
}

void RemoteCommandSenderViewController::sendStartCommand()
{
    sendCommand(remote::start_word);
}

void RemoteCommandSenderViewController::stopStartCommand()
{
    sendCommand(remote::stop_word);
}

void RemoteCommandSenderViewController::backToStartCommand()
{
    sendCommand(remote::back_to_start_word);
}

void RemoteCommandSenderViewController::sendCommand(std::string_view word)
{
    // A send error is only logged; nothing is retried and nothing is shown on screen.
    auto error = m_session->send_data(remote::encode_command(word), m_session->connected_peers(), PeerSendMode::Reliable);
    if (error)
        context().log.line(format("Error sending data: %@", { error->description }));
}

void RemoteCommandSenderViewController::sliderValueChanged(Slider& changed)
{
    // The slider's value is sent as it is and becomes the prompter's speed unchanged, which is why
    // both sliders take their range from speed_range.
    auto error = m_session->send_data(remote::encode_speed(changed.value()), m_session->connected_peers(), PeerSendMode::Reliable);
    if (error)
        context().log.line(format("Error sending slider value: %@", { error->description }));
}

void RemoteCommandSenderViewController::back(View*)
{
    dismiss(true);
}

// Every report of a prompter leads to an invitation, also for one that is
// already connected; the platform sorts that out.
void RemoteCommandSenderViewController::browserFoundPeerWithDiscoveryInfo(PeerID const& peer, Record const&)
{
    // Peers whose name lacks the shared prefix are ignored, and nothing is invited before a
    // session exists. The invitation carries empty context bytes.
    if (!peer.display_name.starts_with(remote::peer_name_prefix) || !m_session)
        return;
    m_browser->invite_peer_to_session(peer, *m_session, Bytes {}, remote::peer_invitation_timeout);
}

void RemoteCommandSenderViewController::sessionPeerDidChangeState(PeerID const& peer, PeerSessionState state)
{
    // The peer is captured by value because the reference passed in need not outlive this call.
    defer([this, peer, state] { showPeerState(peer, state); });
}

void RemoteCommandSenderViewController::showPeerState(PeerID const& peer, PeerSessionState state)
{
    auto const& device = context().window.device_name;
    switch (state) {
    case PeerSessionState::Connecting:
        context().log.line(format("Connecting to peer: %@ (Device: %@)", { peer.display_name, device }));
        activityIndicator->start_animating();
        break;
    case PeerSessionState::Connected:
        context().log.line(format("Connected to peer: %@ (Device: %@)", { peer.display_name, device }));
        activityIndicator->stop_animating();
        break;
    case PeerSessionState::NotConnected:
        context().log.line(format("Disconnected from peer: %@ (Device: %@)", { peer.display_name, device }));
        activityIndicator->stop_animating();
        break;
    }
    // The count is re-read after every change, so the status line follows disconnects as well as
    // connects.
    showConnectedCount();
}

}
