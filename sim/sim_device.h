#pragma once

// One simulated device: an application on the simulated back ends, with a
// captured log, in one object. Tests and the headless driver both build on
// it, so a test reads like a user session:
//
//     RunLoop loop;
//     SimDevice device(loop);
//     device.launch();
//     device.tap("startButton");
//     loop.advance_frames(120);
//
// Several devices may share one run loop (one virtual clock).

#include "platform/sim/sim_platform.h"
#include "shell/device.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace cw {

struct SimDeviceOptions {
    // The store's content before launch (in-memory store).
    std::map<std::string, Value> store;
    // When set, the store lives in this data folder instead (real SQLite).
    std::optional<std::string> data_dir;
    Size window_size { 390, 844 };
    Idiom idiom { Idiom::Phone };
    std::string device_name { "Presenter's device" };
    // The peer-to-peer air shared with other devices; none gives the
    // device an air of its own.
    std::shared_ptr<sim::SimPeerAir> air;
    // Whether the platform supports a paired watch at all.
    bool watch_supported { true };
};

class SimDevice final : public Device {
public:
    explicit SimDevice(RunLoop&, SimDeviceOptions = {});
    ~SimDevice() override;

    sim::SimPlatform& platform() { return *m_platform; }

    // Delivers everything waiting on the platform queue, then runs the main
    // queue, until both are quiet.
    void settle() override;
    bool platform_quiet() const override { return m_platform->queue.empty(); }

private:
    SimDevice(RunLoop&, SimDeviceOptions, std::unique_ptr<sim::SimPlatform>, std::shared_ptr<CapturedLogSink>);

    std::unique_ptr<sim::SimPlatform> m_platform;
};

}
