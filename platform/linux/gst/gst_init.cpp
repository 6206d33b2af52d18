/*
 * Runs gst_init at most once, however many threads call ensure_gstreamer.
 */
#include "gst_init.h"

#include <gst/gst.h>

#include <mutex>

namespace cw::gst {

void ensure_gstreamer()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

}
