// Skylance: a vertically scrolling shoot-'em-up.
#include "UMain/app/app.h"

int main(int argc, char** argv) { return umain::Main(argc, argv); }

#if defined(SKYLANCE_SANITIZE)
// The sanitizer build's leak check at exit: the font, text, window-system and
// D-Bus libraries keep process-lifetime caches they never free. Built into the
// program, so a sanitized run by hand is quiet unless the game itself leaks.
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
#endif
