// Built into the drawing programs (tagview, tagscr-draw, and tagbox for the
// labels of its HTML page) only with
// TAGSCR_SANITIZE. Fontconfig keeps its patterns in caches that it reaches
// through offsets, not pointers, so LeakSanitizer takes what cairo's font
// lookup leaves there for leaks when a program ends: it is told to pass
// over them.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
