// GLib keeps its first block of quark names for good when it grows the
// table (readers may still hold it), and GStreamer registers enough quarks
// to make it grow, so the sanitizer build's leak checker would blame every
// test here for it. That block is allocated while GLib is loaded, so only
// allocations made under the dynamic loader's initialisation are excused.
// GLib has no frame pointers: the allocation stacks are unwound the slow
// way, or they would end inside GLib and the loader would never show.

extern "C" char const* __lsan_default_suppressions();
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:_dl_init\n";
}

extern "C" char const* __asan_default_options();
extern "C" char const* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
