#pragma once

// The automation protocol: one JSON object per line in, one per line out.
// The headless driver `cuewright-sim` speaks it on stdin and stdout; the
// browser front end speaks the same protocol over its WebSocket (the page's
// own input always, the rest only when the program is started for
// automation). The commands are documented in docs/automation.md.
//
// This driver holds the commands every device understands. A front end adds
// its own: the headless one adds launching devices, virtual time and the
// simulated services' knobs (sim/sim_driver.h).
//
// A request is {"cmd": "...", "id": <optional>, "device": <optional>, ...};
// the answer carries the same id and either "ok": true with the command's
// results, or "ok": false with an "error" text. A bad request never stops
// the driver.

#include "shell/device.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace cw {

// Thrown by a command to answer with an error.
struct DriverError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

nlohmann::json typed_json(Value const&);
nlohmann::json plain_json(Value const&);

class Driver {
public:
    using Json = nlohmann::json;
    using Handler = std::function<Json(Driver&, Json const& request)>;

    // A driver on a loop the caller runs; devices come in through
    // `adopt_device`.
    explicit Driver(RunLoop&);
    virtual ~Driver();
    Driver(Driver const&) = delete;
    Driver& operator=(Driver const&) = delete;

    // Answers one request line.
    std::string handle_line(std::string const& line);
    Json handle(Json const& request);

    void add_command(std::string name, Handler);

    bool has_command(std::string const& name) const { return m_commands.contains(name); }

    RunLoop& loop() { return m_loop; }
    // The device a request names ("device", default "main"); throws when it
    // was not launched.
    Device& device(Json const& request);
    // Takes over a device the caller built and launched.
    Device& adopt_device(std::string const& name, std::unique_ptr<Device>);
    std::map<std::string, std::unique_ptr<Device>>& devices() { return m_devices; }
    void settle_all();
    // Settles every device until no platform holds a delivery: a send on
    // one device may land on another's platform.
    void settle_everything();

private:
    RunLoop& m_loop;
    std::map<std::string, std::unique_ptr<Device>> m_devices;
    std::map<std::string, Handler> m_commands;
};

// Each area registers its commands in its own file.
void register_shell_commands(Driver&);
void register_core_commands(Driver&);
void register_library_commands(Driver&);
void register_input_commands(Driver&);
void register_prompter_commands(Driver&);
void register_settings_commands(Driver&);
void register_home_commands(Driver&);
void register_remote_commands(Driver&);
void register_videos_commands(Driver&);
void register_import_commands(Driver&);

// The device's permission statuses and the questions waiting for the
// presenter.
nlohmann::json permission_state(Device&);

// Small readers for request fields.
std::string required_string(nlohmann::json const&, char const* field);
double optional_number(nlohmann::json const&, char const* field, double fallback);

}
