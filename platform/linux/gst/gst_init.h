#pragma once

namespace cw::gst {

// Initialises GStreamer once per process, from whichever back end is made
// first.
void ensure_gstreamer();

}
