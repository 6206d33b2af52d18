/*
 * Implements the prompter's two remote receivers. PeerReceiver makes a session under this device's
 * prefixed name and advertises it. It decodes each payload on the delivering queue and defers the
 * matching RunControls calls to the screen's main queue; connection changes likewise become
 * spinner and alert updates there. WatchReceiver becomes the watch session's delegate where that
 * is supported, logs lifecycle events, and turns each recognised watch command into run calls,
 * stepping the slider for increase and decrease. Neither receiver holds the prompter: they use the
 * Screen only for its context and defer, and drive the RunControls.
 */
#include "prompter_receivers.h"

#include "platform/foundation/format.h"
#include "platform/ui/app_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/slider.h"
#include "remote/peer_protocol.h"
#include "remote/watch_protocol.h"

namespace cw {

PeerReceiver::PeerReceiver(Screen& screen, RunControls& controls)
    : m_screen(screen)
    , m_controls(controls)
{
}

PeerReceiver::~PeerReceiver()
{
    // The advertiser, declared after the session, is destroyed before it. Clearing the delegate
    // keeps later session callbacks away from this receiver.
    if (m_session)
        m_session->set_delegate(nullptr);
}

void PeerReceiver::start()
{
    auto& context = m_screen.context();
    auto& peers = context.services.get<PeerConnectivity>();
    m_peer_id = PeerID { remote::peer_display_name(context.window.device_name) };
    m_session = peers.make_session(m_peer_id);
    // The delegate is set before advertising starts, so no connection event arrives without a
    // handler.
    m_session->set_delegate(this);
    m_advertiser = peers.make_advertiser(remote::peer_service_type, *m_session);
    m_advertiser->start();
    context.log.line(format("My Peer ID (From scriptviewcontroller): %@", { m_peer_id.display_name }));
}

void PeerReceiver::sessionDidReceiveDataFromPeer(Bytes const& data, PeerID const& peer)
{
    // Decoded here, on the delivering queue; acted on in the main queue.
    auto message = remote::decode_peer_message(data);
    using Kind = remote::PeerMessage::Kind;
    if (message.kind == Kind::Unreadable) {
        // Too short to hold a speed and no command word: nothing to obey.
        m_screen.context().log.line(format("Ignored %ld bytes from peer %@: no command and no speed value.", { static_cast<std::int64_t>(data.data.size()), peer.display_name }));
        return;
    }
    // The controls are captured by reference, which holds because deferred work runs only while
    // the prompter screen is alive. The message is captured by value.
    m_screen.defer([&controls = m_controls, message] {
        switch (message.kind) {
        case Kind::Start:
            controls.startScript();
            controls.showRunButtons(true);
            break;
        case Kind::Stop:
            controls.stopScript();
            controls.showRunButtons(false);
            break;
        case Kind::BackToStart:
            // Back to start is done step by step here: stop, move the text to the top, show the
            // run buttons, then stop once more.
            controls.stopScript();
            controls.scrollTextToTop();
            controls.showRunButtons(true);
            // The second stop leaves the run buttons as after any stop.
            controls.stopScript();
            break;
        case Kind::Speed:
            // The speed goes straight to the run; unlike a watch step, this does not move the
            // prompter's slider.
            controls.handleReceivedSliderValue(message.speed);
            break;
        // Unreadable payloads returned before deferring; this case only completes the switch.
        case Kind::Unreadable:
            break;
        }
    });
}

void PeerReceiver::sessionPeerDidChangeState(PeerID const& peer, PeerSessionState state)
{
    // The peer's name is copied, since the PeerID reference ends with this call.
    m_screen.defer([&screen = m_screen, &controls = m_controls, name = peer.display_name, state] {
        auto& log = screen.context().log;
        switch (state) {
        case PeerSessionState::Connecting:
            log.line(format("Connecting to peer: %@", { name }));
            controls.showPeerConnecting(true);
            break;
        case PeerSessionState::Connected:
            log.line(format("Connected to peer: %@", { name }));
            controls.showPeerConnecting(false);
            // Connected and NotConnected each raise an alert, while Connecting only turns the
            // spinner on.
            controls.showAlertWithTitleMessage("Connected", format("Connected to %@", { name }));
            break;
        case PeerSessionState::NotConnected:
            log.line(format("Disconnected from peer: %@", { name }));
            controls.showPeerConnecting(false);
            controls.showAlertWithTitleMessage("Disconnected", format("Disconnected from %@", { name }));
            break;
        }
    });
}

WatchReceiver::WatchReceiver(Screen& screen, RunControls& controls)
    : m_screen(screen)
    , m_controls(controls)
{
}

WatchReceiver::~WatchReceiver()
{
    // The delegate is cleared only if it is still this receiver, so a delegate set elsewhere later
    // is not cut off.
    if (auto* watch = m_screen.context().services.find<WatchSession>(); watch && watch->delegate() == this)
        watch->set_delegate(nullptr);
}

void WatchReceiver::activate()
{
    auto& context = m_screen.context();
    auto& watch = context.services.get<WatchSession>();
    // On an unsupported device the receiver never becomes the delegate, but the activation state
    // is still read and logged.
    if (watch.is_supported()) {
        watch.set_delegate(this);
        watch.activate();
    }
    // Activation completes later, so right after a first request the
    // session usually still reads as not active.
    if (watch.activation_state() == WatchActivationState::Activated)
        context.log.line("WatchConnectivity session is active.");
    else
        context.log.line("WatchConnectivity session is not active.");
}

void WatchReceiver::sessionActivationDidCompleteWithStateError(WatchActivationState, std::string const&)
{
    m_screen.context().log.line("activation completed");
}

void WatchReceiver::sessionDidBecomeInactive()
{
    m_screen.context().log.line("session did become inactive");
}

void WatchReceiver::sessionDidDeactivate()
{
    m_screen.context().log.line("session did  deactivate");
}

void WatchReceiver::sessionDidReceiveMessageReplyHandler(Record const& message, std::function<void(Record)>)
{
    auto command = remote::watch_command(message);
    auto& log = m_screen.context().log;
    log.line("Message received from watch!");
    // A message with no recognised command is only logged as received.
    if (!command)
        return;
    // An empty line means this command has nothing further to log.
    if (auto line = remote::watch_command_log_line(*command); !line.empty())
        log.line(line);

    m_screen.defer([&controls = m_controls, command = *command] {
        switch (command) {
        case remote::WatchCommand::Start:
            controls.startScript();
            break;
        case remote::WatchCommand::Stop:
            controls.stopScript();
            break;
        case remote::WatchCommand::BackToStart:
            controls.backToStart();
            break;
        case remote::WatchCommand::Increase:
        case remote::WatchCommand::Decrease: {
            auto& slider = controls.speedSlider();
            // The new speed comes from the slider's current value and range. The slider is moved
            // first, then the run is given the same value, so the two agree.
            double speed = remote::watch_speed_after_step(command, slider.value(), slider.minimum_value, slider.maximum_value);
            slider.set_value(static_cast<float>(speed), true);
            controls.handleReceivedSliderValue(speed);
            break;
        }
        }
    });
}

}
