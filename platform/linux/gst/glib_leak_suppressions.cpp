// GLib keeps some blocks for good once it has handed them out (the first
// block of quark names when the table grows, type and plugin registries),
// and GStreamer makes it do so. The sanitizer build's leak checker would
// blame every program that starts GStreamer for them, so allocations made
// inside GLib and GStreamer themselves are excused; our own are not.
//
// Linked into each program that may start GStreamer (an object library:
// the checker finds these by name in the executable).

extern "C" char const* __lsan_default_suppressions();
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgstreamer-1.0.so\n"
           "leak:_dl_init\n";
}
