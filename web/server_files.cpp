// The server's plain HTTP side: the page's files, saved takes, uploads.

#include "web/random.h"
#include "web/server.h"
#include "web/server_http.h"

#include <civetweb.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace cw::web {

namespace fs = std::filesystem;

// --- the page's files ------------------------------------------------------

std::optional<std::string> static_file_for(std::string const& canonical_root, std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    if (path == "/")
        path = "/index.html";
    std::string relative;
    std::size_t start = 1;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        auto segment = path.substr(start, end - start);
        // No parent or current folder, no hidden files, no empty segments
        // ("//etc"), no back slashes or NULs that another layer might read
        // differently.
        if (segment.empty() || segment.front() == '.' || segment.find_first_of(std::string_view("\\\0:", 3)) != std::string_view::npos)
            return std::nullopt;
        if (!relative.empty())
            relative += '/';
        relative += segment;
        start = end + 1;
    }
    std::error_code error;
    auto candidate = fs::weakly_canonical(fs::path(canonical_root) / relative, error);
    if (error)
        return std::nullopt;
    auto text = candidate.string();
    // A link inside the folder must not lead out of it either.
    if (!text.starts_with(canonical_root + "/") || !fs::is_regular_file(candidate, error))
        return std::nullopt;
    return text;
}

std::string content_type_for(std::string_view path)
{
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        { ".html", "text/html; charset=utf-8" },
        { ".js", "text/javascript; charset=utf-8" },
        { ".css", "text/css; charset=utf-8" },
        { ".json", "application/json" },
        { ".svg", "image/svg+xml" },
        { ".png", "image/png" },
        { ".ico", "image/x-icon" },
        { ".woff2", "font/woff2" },
        // Takes are QuickTime movies of H.264 video, which browsers play as
        // MPEG-4.
        { ".mov", "video/mp4" },
        { ".mp4", "video/mp4" },
    };
    for (auto const& [extension, type] : types) {
        if (path.ends_with(extension))
            return std::string(type);
    }
    return "application/octet-stream";
}

// Files are only read here: anything but GET and HEAD gets 405.
static bool refuse_unless_reading(mg_connection* connection, std::string_view method)
{
    if (method == "GET" || method == "HEAD")
        return true;
    respond(connection, 405, "text/plain; charset=utf-8", "Only GET and HEAD are served here." "\n");
    return false;
}

int WebServer::serve_file(mg_connection* connection)
{
    auto const* info = mg_get_request_info(connection);
    std::string_view method = info->request_method;
    if (!refuse_unless_reading(connection, method))
        return 405;
    std::string_view path = info->local_uri_raw ? info->local_uri_raw : "";
    if (std::find(m_options.page_paths.begin(), m_options.page_paths.end(), path) != m_options.page_paths.end())
        path = "/";
    auto file = path.empty() ? std::nullopt : static_file_for(m_canonical_root, path);
    std::ifstream in;
    if (file)
        in.open(*file, std::ios::binary);
    if (!file || !in.is_open()) {
        respond(connection, 404, "text/plain; charset=utf-8", "Not found." "\n");
        return 404;
    }
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool token_in_query = false;
    request_allowed(connection, &token_in_query);

    std::string cookie;
    if (token_in_query)
        cookie = "Set-Cookie: " + std::string(token_cookie) + "=" + *m_options.token + "; Path=/; HttpOnly; SameSite=Strict\r\n";
    respond(connection, 200, content_type_for(*file), body, cookie, method == "GET");
    return 200;
}

// --- saved takes ------------------------------------------------------------

// One file of the media folder, by name: /media/video_<id>.mov. civetweb
// answers range requests, which the page's video element uses to seek.
// With ?download=1 the browser saves the file instead of showing it.
int WebServer::serve_media(mg_connection* connection)
{
    auto const* info = mg_get_request_info(connection);
    std::string_view method = info->request_method;
    if (!refuse_unless_reading(connection, method))
        return 405;
    std::string_view uri = info->local_uri_raw ? info->local_uri_raw : "";
    std::string_view prefix = "/media";
    std::optional<std::string> file;
    // Takes are named by the application (video_<id>.mov): plain
    // characters only, one level, nothing for a header to trip on.
    auto name = uri.starts_with(prefix) ? uri.substr(prefix.size() + 1) : std::string_view {};
    bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
    if (!m_canonical_media_root.empty() && uri.size() > prefix.size() && uri[prefix.size()] == '/' && plain)
        file = static_file_for(m_canonical_media_root, uri.substr(prefix.size()));
    if (!file) {
        respond(connection, 404, "text/plain; charset=utf-8", "Not found." "\n");
        return 404;
    }
    std::string headers = "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff";
    char download[8] = {};
    if (info->query_string && mg_get_var(info->query_string, std::strlen(info->query_string), "download", download, sizeof download) > 0)
        headers += "\r\nContent-Disposition: attachment; filename=\"" + fs::path(*file).filename().string() + "\"";
    mg_send_mime_file2(connection, file->c_str(), content_type_for(*file).c_str(), headers.c_str());
    return 200;
}

// --- uploads ---------------------------------------------------------------

static void answer_json(mg_connection* connection, int status, std::string const& body)
{
    respond(connection, status, "application/json", body);
}

// The last path component of the user's file name, as they named it: the
// import shows it and tests its ending. Only what no file name may hold
// (separators, control characters, leading dots) is dropped, and a very
// long name keeps its end.
static std::string upload_file_name(std::string_view name)
{
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name = name.substr(slash + 1);
    std::string kept;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            kept += c;
    }
    while (!kept.empty() && kept.front() == '.')
        kept.erase(kept.begin());
    constexpr std::size_t longest = 200;
    if (kept.size() > longest) {
        auto cut = kept.size() - longest;
        // Start on a whole UTF-8 character.
        while (cut < kept.size() && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
            ++cut;
        kept.erase(0, cut);
    }
    return kept.empty() ? "document" : kept;
}

int WebServer::receive_upload(mg_connection* connection)
{
    auto const* info = mg_get_request_info(connection);
    if (std::string_view(info->request_method) != "POST") {
        respond(connection, 405, "text/plain; charset=utf-8", "Uploads are sent with POST." "\n");
        return 405;
    }
    auto limit = m_options.max_upload_bytes;
    auto too_large = "The file is too large: documents of up to " + std::to_string(limit >> 20) + " MiB can be imported.";
    if (m_options.upload_folder.empty() || !m_handlers.uploaded) {
        answer_json(connection, 503, error_message("Importing documents is not available."));
        return 503;
    }
    if (info->content_length > static_cast<long long>(limit)) {
        // Refused before reading a byte of it.
        answer_json(connection, 413, error_message(too_large));
        return 413;
    }
    char name[512] = {};
    if (info->query_string)
        mg_get_var(info->query_string, std::strlen(info->query_string), "name", name, sizeof name);
    // Each upload gets a folder of its own, so the file keeps its name.
    std::error_code error;
    auto folder = m_options.upload_folder + "/" + random_hex(8);
    fs::create_directories(folder, error);
    auto path = folder + "/" + upload_file_name(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        fs::remove_all(folder, error);
        answer_json(connection, 500, error_message("The upload could not be stored."));
        return 500;
    }
    std::uint64_t total = 0;
    char buffer[64 * 1024];
    for (;;) {
        int got = mg_read(connection, buffer, sizeof buffer);
        if (got <= 0)
            break;
        total += static_cast<std::uint64_t>(got);
        if (total > limit) {
            out.close();
            fs::remove_all(folder, error);
            // Read a little of what is left, so the client sees the answer
            // rather than a reset connection.
            for (std::size_t drained = 0; drained < (std::size_t { 4 } << 20);) {
                int more = mg_read(connection, buffer, sizeof buffer);
                if (more <= 0)
                    break;
                drained += static_cast<std::size_t>(more);
            }
            answer_json(connection, 413, error_message(too_large));
            return 413;
        }
        out.write(buffer, got);
    }
    out.close();
    if (!out) {
        fs::remove_all(folder, error);
        answer_json(connection, 500, error_message("The upload could not be stored."));
        return 500;
    }
    auto refusal = m_handlers.uploaded(Upload { name, path, total });
    if (!refusal.empty()) {
        fs::remove_all(folder, error);
        answer_json(connection, 422, error_message(refusal));
        return 422;
    }
    answer_json(connection, 200, nlohmann::json { { "ok", true }, { "bytes", total } }.dump());
    return 200;
}

}
