/*
 * Converts stored values to JSON, reads request fields, and runs the request loop. Each line is
 * parsed and dispatched by its "cmd" to a registered handler inside one main-loop turn. The answer
 * comes only after every device has settled. Devices are kept by name, with "main" as the default,
 * and commands are registered when the driver is built. Any exception from parsing, lookup or a
 * handler becomes an answer with "ok": false that echoes the request's "id".
 */
#include "driver.h"

#include "platform/foundation/base64.h"

namespace cw {

nlohmann::json typed_json(Value const& value)
{
    using Json = nlohmann::json;
    // Each value is wrapped in a one-key object naming its kind. Integer 3 becomes {"integer":3},
    // and a list of 1 and "a" becomes {"list":[{"integer":1},{"string":"a"}]}.
    switch (value.kind()) {
    case Kind::String: return Json { { "string", value.as_string() } };
    case Kind::Integer: return Json { { "integer", value.as_integer() } };
    case Kind::Boolean: return Json { { "boolean", value.as_boolean() } };
    case Kind::Double: return Json { { "double", value.as_double() } };
    case Kind::Bytes: return Json { { "bytes", base64(value.as_bytes().data) } };
    case Kind::List: {
        Json list = Json::array();
        for (auto const& element : value.as_list())
            list.push_back(typed_json(element));
        return Json { { "list", list } };
    }
    case Kind::Record: {
        Json record = Json::object();
        for (auto const& [key, element] : value.as_record())
            record[key] = typed_json(element);
        return Json { { "record", record } };
    }
    }
    // This line is reached only for a kind outside the cases above, and gives null.
    return nullptr;
}

nlohmann::json plain_json(Value const& value)
{
    using Json = nlohmann::json;
    switch (value.kind()) {
    // The kind is dropped. Bytes become base64 text and so look the same as strings.
    case Kind::String: return value.as_string();
    case Kind::Integer: return value.as_integer();
    case Kind::Boolean: return value.as_boolean();
    case Kind::Double: return value.as_double();
    case Kind::Bytes: return base64(value.as_bytes().data);
    case Kind::List: {
        Json list = Json::array();
        for (auto const& element : value.as_list())
            list.push_back(plain_json(element));
        return list;
    }
    case Kind::Record: {
        Json record = Json::object();
        for (auto const& [key, element] : value.as_record())
            record[key] = plain_json(element);
        return record;
    }
    }
    return nullptr;
}

std::string required_string(nlohmann::json const& request, char const* field)
{
    auto it = request.find(field);
    // A field that is present but not a string counts as missing.
    if (it == request.end() || !it->is_string())
        throw DriverError(std::string("missing text field \"") + field + "\"");
    return it->get<std::string>();
}

double optional_number(nlohmann::json const& request, char const* field, double fallback)
{
    auto it = request.find(field);
    // An absent field gives the fallback, while a present non-number throws; an integer 3 is read
    // as 3.0.
    if (it == request.end())
        return fallback;
    if (!it->is_number())
        throw DriverError(std::string("field \"") + field + "\" must be a number");
    return it->get<double>();
}

Driver::Driver(RunLoop& loop)
    : m_loop(loop)
{
    register_shell_commands(*this);
}

Driver::~Driver()
{
    // Devices are destroyed here, before the command table, which member order would otherwise
    // destroy first.
    m_devices.clear();
}

void register_shell_commands(Driver& driver)
{
    register_core_commands(driver);
    register_library_commands(driver);
    register_input_commands(driver);
    register_prompter_commands(driver);
    register_settings_commands(driver);
    register_home_commands(driver);
    register_remote_commands(driver);
    register_videos_commands(driver);
    register_import_commands(driver);
}

void Driver::add_command(std::string name, Handler handler)
{
    m_commands[std::move(name)] = std::move(handler);
}

Device& Driver::device(Json const& request)
{
    // Requests without a "device" field address "main".
    std::string name = request.value("device", "main");
    auto it = m_devices.find(name);
    if (it == m_devices.end())
        throw DriverError("no device \"" + name + "\" has been launched");
    return *it->second;
}

Device& Driver::adopt_device(std::string const& name, std::unique_ptr<Device> device)
{
    // On a clash, the passed-in device is destroyed when this call leaves.
    if (m_devices.contains(name))
        throw DriverError("device \"" + name + "\" is already running");
    // The reference is taken before ownership moves into the map.
    auto& ref = *device;
    m_devices.emplace(name, std::move(device));
    return ref;
}

void Driver::settle_all()
{
    for (auto& [name, device] : m_devices)
        device->settle();
}

void Driver::settle_everything()
{
    // The loop stops after 20 rounds and returns quietly even if some platform still holds
    // deliveries.
    for (int round = 0; round < 20; ++round) {
        settle_all();
        bool quiet = true;
        for (auto& [name, device] : m_devices)
            quiet = quiet && device->platform_quiet();
        if (quiet)
            return;
    }
}

Driver::Json Driver::handle(Json const& request)
{
    Json answer = Json::object();
    // The id is copied before the try, so error answers echo it too. A request that is not an
    // object gets no id back.
    if (request.is_object() && request.contains("id"))
        answer["id"] = request["id"];
    try {
        if (!request.is_object())
            throw DriverError("a request must be a JSON object");
        auto name = required_string(request, "cmd");
        auto it = m_commands.find(name);
        if (it == m_commands.end())
            throw DriverError("unknown command \"" + name + "\"");
        // The command is one main-loop turn: its store writes are flushed and
        // the screens it closed are gone before it answers, and whatever it
        // posted has run.
        Json result;
        m_loop.run_as_turn([&] { result = it->second(*this, request); });
        settle_everything();
        // Handlers that return `{}`, such as "tap", give a null result, so their answer carries
        // only "id" and "ok".
        if (result.is_object())
            answer.update(result);
        // "ok" is written after the merge, so a result's own "ok" key is overwritten.
        answer["ok"] = true;
    } catch (std::exception const& error) {
        answer["ok"] = false;
        answer["error"] = error.what();
    }
    return answer;
}

std::string Driver::handle_line(std::string const& line)
{
    Json request;
    try {
        request = Json::parse(line);
    } catch (std::exception const& error) {
        // A line that fails to parse gets an answer without an id. The -1 indent keeps each answer
        // on one line, and `replace` swaps invalid UTF-8 instead of throwing.
        return Json { { "ok", false }, { "error", std::string("not valid JSON: ") + error.what() } }.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return handle(request).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}
