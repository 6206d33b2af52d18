#pragma once

// The camera's pictures for the page: the live preview behind the
// prompter's text, as an MJPEG stream (GET /camera.mjpeg), and the frames
// the gallery shows of each take (GET /frame?r=<image resource>). Both run
// on civetweb's threads; the stream holds its thread for as long as the
// page shows it, sending a few frames a second.

#include "web/server.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cw::gst {
class PreviewFeed;
}

namespace cw::web {

using FrameSource = std::function<std::optional<std::string>(std::string const& resource)>;

// The two routes, for WebServer::Handlers::routes.
std::vector<WebServer::Handlers::Route> picture_routes(std::shared_ptr<gst::PreviewFeed>, FrameSource);

}
