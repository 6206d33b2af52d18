#pragma once

// Test-only access to the prompter screen's private state: its objects,
// with the run's and the recording's operations, and the remote receivers,
// so a test can act as a remote or the platform would.

#include "prompter/scriptViewController.h"

namespace cw {

class scriptViewControllerTestApi {
public:
    explicit scriptViewControllerTestApi(scriptViewController& screen)
        : m_screen(screen)
    {
    }

    PrompterPresentation& presentation() { return m_screen.m_presentation; }
    PrompterRun& run() { return m_screen.m_run; }
    ScrollEngine& engine() { return m_screen.m_run.engine(); }
    VoiceScroll& voice() { return m_screen.m_run.voice(); }
    PrompterRecording& recording() { return m_screen.m_recording; }
    PeerReceiver& peer_receiver() { return m_screen.m_peer; }
    WatchReceiver& watch_receiver() { return m_screen.m_watch; }

private:
    scriptViewController& m_screen;
};

}
