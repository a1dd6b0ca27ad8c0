// The leak check's defaults, compiled into every sanitized program of the
// build (the game, the unit tests, the corpus replays, the tools), so that a
// run by hand and a run under CTest report the same leaks with nothing set
// in the environment.
//
// The font, text, window-system and D-Bus libraries keep process-lifetime
// caches they never free; a leak reported with one of them on its stack is
// theirs, not the game's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libcairo.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libfreetype.so\n"
         "leak:libdbus-1.so\n"
         "leak:libX11.so\n";
}

// ...and says nothing of the suppressions it used.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
