#pragma once

// The headless driver: the automation protocol of every device
// (shell/driver.h) on a virtual clock of its own, plus what only a
// simulated world can do: launch devices (all in range of each other), move
// virtual time, and set what the simulated platform's microphone, cameras,
// disk, peers, watch, permissions and photo library do.

#include "shell/driver.h"
#include "sim/sim_device.h"

namespace cw {

class SimDriver final : public Driver {
public:
    SimDriver();
    ~SimDriver() override;

    SimDevice& launch_device(std::string const& name, SimDeviceOptions);
    // Every device of this driver is a simulated one.
    SimDevice& device(Json const& request);

private:
    // Declared first: the loop outlives every device.
    std::unique_ptr<RunLoop> m_own_loop;
    // Every device this driver launches is in range of the others.
    std::shared_ptr<sim::SimPeerAir> m_air { sim::make_peer_air() };
};

// The simulated device a request names; throws when it runs on another
// platform.
SimDevice& simulated(Driver&, nlohmann::json const& request);

void register_sim_commands(Driver&);
void register_microphone_commands(Driver&);

}
