/*
 * Connects browser pages to a device that runs in real time. The server's threads call opened,
 * message and closed. These check nesting, JSON form and per-page seq order under m_order_mutex,
 * then post the work to the driver's loop, guarded by m_alive so that nothing runs after the
 * Bridge is gone. On the loop, handle routes each command: hello, page messages, ticks and
 * measurements are dealt with here, and the rest go to the driver. publish builds the whole state,
 * diffs it against the last one and sends each greeted page a patch or a full frame. A turn-end
 * hook republishes when the loop changes the state without any message.
 */
#include "bridge.h"

#include "platform/services/notices.h"
#include "platform/services/peer_session.h"
#include "platform/services/permissions.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

#include <set>

namespace cw::web {

using Json = nlohmann::json;

// Deeper than any message a page sends. Checked before parsing: taking
// apart, comparing and printing JSON recurses once per level.
static constexpr int max_nesting = 32;

static std::string dump(Json const& json)
{
    // Writes compact JSON; invalid UTF-8 in strings is replaced instead of making the dump throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The deepest nesting of arrays and objects in a JSON text, or more than
// `limit` once it gets there.
static int nesting_of(std::string_view text, int limit)
{
    // Counts brackets outside strings, and a backslash inside a string skips the next character,
    // so an escaped quote does not end the string. For example, [{"a":"]"}] gives 2. The scan
    // stops as soon as the depth passes the limit.
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (c == ']' || c == '}') {
            // Unbalanced closers can drive the depth below zero; the parser then rejects such
            // text.
            --depth;
        }
    }
    return deepest;
}

static std::optional<Size> size_field(Json const& request)
{
    auto width = request.find("width");
    auto height = request.find("height");
    if (width == request.end() || height == request.end() || !width->is_number() || !height->is_number())
        return std::nullopt;
    double w = width->get<double>(), h = height->get<double>();
    // Written as a negated range so that NaN fails too; a width of 0.5 or 200000 is refused.
    if (!(w >= 1 && w <= 100000 && h >= 1 && h <= 100000))
        return std::nullopt;
    return Size { w, h };
}

static bool flag_field(Json const& request, char const* field, bool fallback)
{
    auto it = request.find(field);
    // Anything other than a JSON boolean, including a missing field, gives the fallback.
    return it != request.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

Bridge::Bridge(Driver& driver, Device& device, Send send, Protocol protocol)
    : m_driver(driver)
    , m_device(device)
    , m_send(std::move(send))
    , m_protocol(protocol)
    , m_frames(driver.loop())
{
    // Whenever the driving page changes, every greeted page hears whether it now drives.
    m_frames.on_driver_changed = [this](std::optional<ClientId> driving) {
        for (auto const& [id, page] : m_pages) {
            if (page.greeted)
                this->send(id, { { "type", "role" }, { "driving", driving == id } });
        }
        apply_window_size();
        // The page that measures may have changed; it gets whatever is still
        // waiting for an answer.
        if (m_text_layout)
            send_measure_requests(m_text_layout->waiting_requests());
    };
    // The hook lets changes made by the loop itself, not by any message, reach the pages (see
    // turn_ended).
    m_turn_hook = driver.loop().add_turn_end_hook([this] { turn_ended(); });
}

Bridge::~Bridge() = default;

// --- the server's threads --------------------------------------------------

static Json error_answer(Json const& request, std::string const& error)
{
    // Echoes id and seq so the page can match the refusal to its request; a request that is not an
    // object, such as one that failed to parse, gets neither.
    Json answer { { "ok", false }, { "error", error } };
    if (request.is_object()) {
        for (auto const* field : { "id", "seq" }) {
            if (request.contains(field))
                answer[field] = request[field];
        }
    }
    return answer;
}

void Bridge::opened(ClientId id)
{
    {
        std::lock_guard lock(m_order_mutex);
        // Numbering starts fresh for each connection, so the first seq may be any number from 1
        // up.
        m_last_seq[id] = 0;
    }
    m_driver.loop().post([this, id, owner = m_alive.handle()] {
        // m_pages is used on the loop, so the page's entry is made there, not on the server
        // thread.
        if (owner.alive())
            m_pages[id];
    });
}

void Bridge::message(ClientId id, std::string_view text)
{
    auto refuse = [&](Json const& request, std::string const& why) {
        m_send(id, dump(error_answer(request, why + "; the message was dropped")), false);
    };
    // Checked on the raw text, so overly deep input never reaches the recursive parser.
    if (nesting_of(text, max_nesting) > max_nesting)
        return refuse(nullptr, "the message is nested too deeply");
    Json request;
    try {
        request = Json::parse(text);
    } catch (std::exception const& error) {
        return refuse(nullptr, std::string("not valid JSON: ") + error.what());
    }
    auto cmd = request.is_object() ? request.find("cmd") : request.end();
    if (!request.is_object() || cmd == request.end() || !cmd->is_string())
        return refuse(request, "a message must be a JSON object with a text \"cmd\"");
    // seq is optional. When present, it must be a non-negative integer above the last one accepted
    // from this page. With last at 5, seq 5 is refused, while seq 7 is accepted and becomes the
    // new floor.
    if (auto seq = request.find("seq"); seq != request.end()) {
        if (!seq->is_number_unsigned())
            return refuse(request, "\"seq\" must be a whole number");
        // The lock pairs with opened and closed, which also change m_last_seq from the server's
        // threads.
        std::lock_guard lock(m_order_mutex);
        auto& last = m_last_seq[id];
        if (seq->get<std::uint64_t>() <= last)
            return refuse(request, "out of order: seq " + std::to_string(seq->get<std::uint64_t>()) + " came after " + std::to_string(last));
        last = seq->get<std::uint64_t>();
    }
    // The parsed request moves into the task, and the owner handle drops the task if the Bridge
    // was destroyed in the meantime.
    m_driver.loop().post([this, id, request = std::move(request), owner = m_alive.handle()]() mutable {
        if (owner.alive())
            handle(id, std::move(request));
    });
}

void Bridge::closed(ClientId id)
{
    {
        std::lock_guard lock(m_order_mutex);
        m_last_seq.erase(id);
    }
    m_driver.loop().post([this, id, owner = m_alive.handle()] {
        if (!owner.alive())
            return;
        m_pages.erase(id);
        // When the reading screen's page closes, choose_display picks a replacement among the
        // greeted pages left, or clears the display.
        if (m_display == id)
            choose_display(std::nullopt);
        m_frames.page_closed(id);
    });
}

// --- the main loop ---------------------------------------------------------

void Bridge::send(ClientId id, Json const& message)
{
    m_send(id, dump(message), false);
}

void Bridge::reply_error(ClientId id, Json const& request, std::string const& error)
{
    send(id, error_answer(request, error + "; the message was dropped"));
}

void Bridge::handle(ClientId id, Json request)
{
    auto it = m_pages.find(id);
    // A message whose page has already been removed from m_pages is dropped.
    if (it == m_pages.end())
        return;
    auto& page = it->second;
    // message() only posts objects whose cmd is a string, so this get does not throw.
    auto cmd = request["cmd"].get<std::string>();
    if (cmd == "hello") {
        if (page.greeted)
            return reply_error(id, request, "out of order: this page already said hello");
        return hello(id, page, request);
    }
    // Every command other than hello needs a greeted page.
    if (!page.greeted)
        return reply_error(id, request, "out of order: a page says hello first");

    if (cmd == "tick") {
        // When m_frames.tick rejects the tick, the page is told that it does not drive.
        if (!m_frames.tick(id))
            return send(id, { { "type", "role" }, { "driving", false } });
        m_device.settle();
        // The page's frame value goes back with the published answer to its tick.
        return publish(id, request.value("frame", Json(nullptr)));
    }
    if (cmd == "measured") {
        take_measurements(id, request);
        // Only a request that carries an id gets an acknowledgement.
        if (request.contains("id"))
            send(id, { { "id", request["id"] }, { "ok", true } });
        return publish();
    }
    if (cmd == "viewport" || cmd == "focus" || cmd == "visibility" || cmd == "resync" || cmd == "show_here") {
        if (!page_message(id, page, cmd, request))
            return;
        if (request.contains("id"))
            send(id, { { "id", request["id"] }, { "ok", true } });
        return publish();
    }
    static std::set<std::string> const headless_only { "launch", "advance" };
    // launch and advance are refused whatever the protocol.
    if (headless_only.contains(cmd))
        return reply_error(id, request, "\"" + cmd + "\" is for the headless driver; this device runs in real time");
    // Under the Page protocol only is_page_input commands reach the driver; any other protocol
    // lets every command through.
    if (m_protocol == Protocol::Page && !is_page_input(cmd))
        return reply_error(id, request, "\"" + cmd + "\" is an automation command, which this program refuses unless it was started with --automation");
    auto answer = m_driver.handle(request);
    // An answer means the change is on disk: the command's store writes are
    // committed before the page hears "ok" or sees the change.
    m_device.store().synchronize();
    // The answer goes out before the new state, so the page hears "ok" before it sees the frame.
    send(id, answer);
    publish();
}

// What a person can do in the page: touch, type, move controls, press keys,
// go back, answer alerts and the platform's questions. Nothing here names a
// file on the machine or reads the store.
bool is_page_input(std::string const& cmd)
{
    static std::set<std::string> const input {
        "touch", "tap", "tap_view", "set_text", "set_value", "scroll", "navigate_back", "key",
        "dismiss_sheet", "color_picker", "cancel_alert", "answer", "answer_permission", "peer_answer",
    };
    return input.contains(cmd);
}

// Messages about the page itself. Answers false after refusing one.
bool Bridge::page_message(ClientId id, Page& page, std::string const& cmd, Json const& request)
{
    if (cmd == "viewport") {
        auto size = size_field(request);
        if (!size) {
            reply_error(id, request, "a viewport needs a width and a height between 1 and 100000");
            return false;
        }
        // Every page's viewport is stored, but only the reading screen's page sets the window
        // size.
        page.viewport = size;
        apply_window_size();
    } else if (cmd == "focus") {
        m_frames.page_focused(id);
    } else if (cmd == "visibility") {
        // A visibility message without a boolean "visible" counts as visible.
        m_frames.page_visibility(id, flag_field(request, "visible", true));
    } else if (cmd == "resync") {
        // The next publish sends this page the whole state instead of a patch.
        page.needs_full = true;
    } else if (cmd == "show_here") {
        choose_display(id);
    }
    return true;
}

void Bridge::hello(ClientId id, Page& page, Json const& request)
{
    auto size = size_field(request);
    // A hello without a valid size leaves the page ungreeted, so it may say hello again.
    if (!size)
        return reply_error(id, request, "hello needs the page's width and height between 1 and 100000");
    page.greeted = true;
    page.viewport = size;
    page.needs_full = true;
    auto& window = m_device.context().window;
    send(id, { { "type", "welcome" }, { "client", id }, { "idiom", window.is_tablet() ? "tablet" : "phone" } });
    // If page_opened changes the driver, on_driver_changed has already told every greeted page,
    // including this one; otherwise this page hears its role here.
    auto before = m_frames.driver();
    m_frames.page_opened(id, flag_field(request, "focused", true), flag_field(request, "visible", true));
    if (m_frames.driver() == before)
        send(id, { { "type", "role" }, { "driving", m_frames.drives(id) } });
    // The first greeted page becomes the reading screen; pages that greet later are told the
    // display is elsewhere.
    if (m_display)
        send(id, { { "type", "display" }, { "here", false } });
    else
        choose_display(id);
    apply_window_size();
    publish();
}

// The reading screen is the page the presenter chose: the first page, or
// the one where they pressed "Show here". A page that only joins or looks
// never takes it over. When the reading screen's page closes, the page that
// has been open longest takes its place.
void Bridge::choose_display(std::optional<ClientId> chosen)
{
    // With no choice given, the first greeted page in m_pages order takes the display; with none
    // greeted, the display is cleared.
    if (!chosen) {
        for (auto const& [id, page] : m_pages) {
            if (page.greeted) {
                chosen = id;
                break;
            }
        }
    }
    m_display = chosen;
    m_frames.prefer(chosen);
    for (auto const& [id, page] : m_pages) {
        if (page.greeted)
            send(id, { { "type", "display" }, { "here", chosen == id } });
    }
    apply_window_size();
}

// The window takes the size of the reading screen's page; the other pages
// scale what they draw to fit.
void Bridge::apply_window_size()
{
    // While there is no reading screen, or its page has sent no viewport, the window keeps its
    // last size.
    if (!m_display)
        return;
    auto it = m_pages.find(*m_display);
    if (it == m_pages.end() || !it->second.viewport)
        return;
    m_device.context().window.set_size(*it->second.viewport);
}

// The driving page measures; without one, any page that said hello.
std::optional<ClientId> Bridge::measuring_page() const
{
    if (auto driving = m_frames.driver())
        return driving;
    for (auto const& [id, page] : m_pages) {
        if (page.greeted)
            return id;
    }
    return std::nullopt;
}

void Bridge::send_measure_requests(std::vector<MeasuredTextLayout::Request> const& requests)
{
    auto page = measuring_page();
    // Nothing is sent without requests or without a greeted page; on_driver_changed later sends
    // whatever the layout still holds as waiting.
    if (requests.empty() || !page)
        return;
    Json list = Json::array();
    for (auto const& request : requests)
        list.push_back({ { "key", request.key }, { "text", request.text }, { "fontSize", request.font_size }, { "width", request.width } });
    send(*page, { { "type", "measure" }, { "requests", std::move(list) } });
}

static void remeasure_screen(Screen& screen)
{
    // Walks the screen's own view, each screen on a navigation stack, and whatever each has
    // presented, recursively.
    if (screen.is_view_loaded())
        remeasure_text_views(screen.view());
    if (auto* navigation = dynamic_cast<NavigationController*>(&screen)) {
        for (auto const& child : navigation->stack())
            remeasure_screen(*child);
    }
    if (auto* presented = screen.presented())
        remeasure_screen(*presented);
}

void Bridge::take_measurements(ClientId id, Json const& request)
{
    auto results = request.find("results");
    // A measured message without a results list is refused, and so is any measured message while
    // no text layout is attached.
    if (!m_text_layout || results == request.end() || !results->is_array())
        return reply_error(id, request, "measured needs a list of results");
    bool changed = false;
    for (auto const& result : *results) {
        // Malformed entries are skipped one by one instead of refusing the whole message.
        if (!result.is_object() || !result.contains("key") || !result["key"].is_string())
            continue;
        auto width = result.find("width"), height = result.find("height");
        if (width == result.end() || height == result.end() || !width->is_number() || !height->is_number())
            continue;
        changed |= m_text_layout->store(result["key"].get<std::string>(), { width->get<double>(), height->get<double>() });
    }
    // Text views are remeasured only if store reported a change for some key.
    if (changed) {
        if (auto* root = m_device.context().window.root())
            remeasure_screen(*root);
    }
}

void Bridge::open_url_in_page(std::string const& url)
{
    // Only links a browser can open harmlessly, and the server's own
    // downloads of saved takes.
    if (!(url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:") || url.starts_with("/media/")))
        return;
    std::optional<ClientId> target = m_frames.driver();
    // With no driver, the link goes to the last greeted page found while walking m_pages, because
    // the loop does not stop at the first.
    if (!target) {
        for (auto const& [id, page] : m_pages) {
            if (page.greeted)
                target = id;
        }
    }
    if (target)
        send(*target, { { "type", "open_url" }, { "url", url } });
}

Json Bridge::current_state()
{
    auto& context = m_device.context();
    auto& window = context.window;
    auto* root = window.root();
    auto* top = m_device.top();
    // The platform's own permission questions: the page draws them as the
    // system's prompts and sends the presenter's answer back.
    Json questions = Json::array();
    // Each of these services is looked up with find; a missing one leaves its list empty.
    if (auto* permissions = context.services.find<PermissionQuestions>()) {
        for (auto kind : permissions->pending_questions())
            questions.push_back(permission_kind_name(kind));
    }
    // Remote senders asking to connect: the platform's accept/decline
    // question, drawn by the page like the permission prompts.
    Json invitations = Json::array();
    if (auto* peers = context.services.find<PeerInvitations>()) {
        for (auto const& invitation : peers->invitations_waiting())
            invitations.push_back({ { "from", invitation.from }, { "to", invitation.to } });
    }
    Json notices = Json::object();
    if (auto* platform = context.services.find<PlatformNotices>()) {
        for (auto const& [topic, text] : platform->current())
            notices[topic] = text;
    }
    // A library that cannot be saved, or values lost to damage, are the
    // presenter's to know.
    if (auto trouble = context.defaults.save_trouble(); !trouble.empty())
        notices["store"] = "Changes cannot be saved: " + trouble + ". Cuewright keeps trying and saves everything once this is fixed.";
    if (auto lost = context.defaults.lost_keys(); !lost.empty()) {
        std::string names;
        for (auto const& key : lost)
            names += (names.empty() ? "" : ", ") + key;
        notices["damage"] = "The library file was damaged; everything intact was kept, but these could not be read: " + names + ". The damaged file was set aside beside the library.";
    }
    // The whole state that every page mirrors; publish compares it with the previous one to decide
    // whether a new version is needed.
    return {
        { "permissionQuestions", std::move(questions) },
        { "notices", std::move(notices) },
        { "peerInvitations", std::move(invitations) },
        { "window", { { "width", window.size().width }, { "height", window.size().height }, { "idiom", window.is_tablet() ? "tablet" : "phone" }, { "lightStatusBar", window.status_bar_light_content } } },
        { "top", top ? top->class_name() : "" },
        { "wantsTicks", m_driver.loop().has_display_links() },
        { "root", root ? plain_json(root->snapshot()) : Json(nullptr) },
    };
}

void Bridge::publish(std::optional<ClientId> ticked, Json tick)
{
    // Marks the current turn count as published and skips the next turn end, so that publishing
    // does not trigger itself.
    m_published_turns = m_turns;
    m_skip_turn = true;
    bool anyone = false;
    for (auto const& [id, page] : m_pages)
        anyone = anyone || page.greeted;
    // With no greeted page, nothing is built and m_state stays as it was.
    if (!anyone)
        return;

    auto state = current_state();
    // Drawing the state may have met texts nobody measured yet.
    if (m_text_layout)
        send_measure_requests(m_text_layout->take_new_requests());
    Json patch_message;
    // A new version appears only when the state changed, or on the very first publish, when
    // version 0 becomes 1 with a patch from the starting m_state.
    if (state != m_state || m_version == 0) {
        auto patch = Json::diff(m_state, state);
        ++m_version;
        patch_message = { { "type", "frame" }, { "version", m_version }, { "base", m_version - 1 }, { "patch", std::move(patch) } };
        m_state = std::move(state);
    }
    std::string patch_text;
    std::string full_text;
    for (auto& [id, page] : m_pages) {
        if (!page.greeted)
            continue;
        bool answers_tick = ticked == id;
        Json message;
        // A page gets the full state when it asked for it, when it is more than one version
        // behind, or when it is behind and no patch was made. With m_version just raised to 7, a
        // page at 6 gets the patch and a page at 4 the full state. When nothing changed, a page
        // already at 7 gets nothing unless it sent the tick.
        if (page.needs_full || page.version + 1 < m_version || (page.version != m_version && patch_message.is_null())) {
            message = { { "type", "frame" }, { "version", m_version }, { "state", m_state } };
            if (!answers_tick) {
                // Each text is serialised once and shared by every page that gets it; the ticking
                // page's message carries its tick, so it is serialised separately.
                if (full_text.empty())
                    full_text = dump(message);
                m_send(id, full_text, true);
            }
        } else if (page.version + 1 == m_version) {
            message = patch_message;
            if (!answers_tick) {
                if (patch_text.empty())
                    patch_text = dump(message);
                m_send(id, patch_text, true);
            }
        } else if (answers_tick) {
            // A ticking page that is already current still gets an answer: a frame with only the
            // version.
            message = { { "type", "frame" }, { "version", m_version } };
        }
        if (answers_tick) {
            message["tick"] = tick;
            m_send(id, dump(message), true);
        }
        // Every greeted page ends this loop at m_version.
        page.version = m_version;
        page.needs_full = false;
    }
}

void Bridge::turn_ended()
{
    // The turn in which publish ran is not counted, so publishing's own work does not cause
    // another publish.
    if (m_skip_turn) {
        m_skip_turn = false;
        return;
    }
    ++m_turns;
    // At most one publish is posted at a time, and none while no page is open.
    if (m_publish_posted || m_pages.empty())
        return;
    m_publish_posted = true;
    m_driver.loop().post([this, owner = m_alive.handle()] {
        if (!owner.alive())
            return;
        m_publish_posted = false;
        // The posted task's own turn ends like any other; when nothing else happened since the
        // last publish, that turn is skipped so the loop does not keep posting.
        if (m_turns != m_published_turns)
            publish();
        else
            m_skip_turn = true;
    });
}

}
