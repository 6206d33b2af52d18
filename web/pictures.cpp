/*
 * Serves camera pictures over civetweb. One route streams JPEGs that follow a shared preview feed,
 * as a multipart reply; the other returns one JPEG looked up by resource name through a
 * caller-supplied function. picture_routes binds both to URL patterns. The stream handler loops
 * until a write fails or the feed stops yielding pictures, and the frame handler answers once.
 */
#include "pictures.h"

#include "platform/linux/gst/preview_feed.h"

#include <civetweb.h>

#include <chrono>
#include <cstring>
#include <string_view>

namespace cw::web {

static constexpr char boundary[] = "cuewright-frame";

static int stream_preview(mg_connection* connection, gst::PreviewFeed& feed)
{
    mg_printf(connection,
        "HTTP/1.1 200 OK\r\n"
        "Content-Type: multipart/x-mixed-replace; boundary=%s\r\n"
        "Cache-Control: no-store\r\n"
        "Connection: close\r\n\r\n",
        boundary);
    std::uint64_t sent = 0;
    for (;;) {
        auto frame = feed.wait_for_newer(sent, std::chrono::seconds(2));
        // The response ends here only after at least one frame has gone out, when the wait returns
        // the last sent sequence with no picture; before the first frame, that same result just
        // waits again.
        if (frame.sequence == sent && frame.jpeg.empty() && sent != 0)
            return 200;
        if (frame.sequence == sent)
            continue;
        // The sequence advances even when the picture is empty, so the next wait asks for
        // something newer than it rather than returning it again.
        sent = frame.sequence;
        if (frame.jpeg.empty())
            continue;
        if (mg_printf(connection, "--%s\r\nContent-Type: image/jpeg\r\nContent-Length: %zu\r\n\r\n", boundary, frame.jpeg.size()) <= 0
            || mg_write(connection, frame.jpeg.data(), frame.jpeg.size()) <= 0
            || mg_printf(connection, "\r\n") <= 0)
            return 200;
    }
}

static int serve_frame(mg_connection* connection, FrameSource const& frames)
{
    auto const* info = mg_get_request_info(connection);
    char resource[1024] = {};
    // A missing query, a missing or empty r, or a value too long for the 1024-byte buffer
    // (mg_get_var then returns a negative length) all get 400.
    if (!info->query_string || mg_get_var(info->query_string, std::strlen(info->query_string), "r", resource, sizeof resource) <= 0) {
        mg_send_http_error(connection, 400, "%s", "Give the picture as ?r=<resource>.");
        return 400;
    }
    auto jpeg = frames ? frames(resource) : std::nullopt;
    if (!jpeg) {
        mg_send_http_error(connection, 404, "%s", "No such picture.");
        return 404;
    }
    mg_printf(connection, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: %zu\r\nCache-Control: max-age=3600\r\n\r\n", jpeg->size());
    mg_write(connection, jpeg->data(), jpeg->size());
    return 200;
}

std::vector<WebServer::Handlers::Route> picture_routes(std::shared_ptr<gst::PreviewFeed> feed, FrameSource frames)
{
    std::vector<WebServer::Handlers::Route> routes;
    if (feed) {
        // The route is added only when there is a feed, and the lambda's copy of the shared
        // pointer keeps that feed alive for as long as the route exists.
        routes.push_back({ "/camera.mjpeg$", [feed](mg_connection* connection) {
                              return stream_preview(connection, *feed);
                          } });
    }
    routes.push_back({ "/frame$", [frames = std::move(frames)](mg_connection* connection) {
                          return serve_frame(connection, frames);
                      } });
    return routes;
}

}
