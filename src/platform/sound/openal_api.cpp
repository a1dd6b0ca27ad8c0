#include "platform/sound/openal_api.h"

#include <map>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include "platform/system/printable.h"

namespace plat {

#ifdef __EMSCRIPTEN__
namespace {

// The browser's OpenAL hands each source's number, not the source, to the
// state change of its many-source calls, which then fails: one source at a
// time works, and in one call of the page's script they start together.
void PlayEach(ALsizei n, const ALuint* sources) {
  for (ALsizei i = 0; i < n; ++i) alSourcePlay(sources[i]);
}
void StopEach(ALsizei n, const ALuint* sources) {
  for (ALsizei i = 0; i < n; ++i) alSourceStop(sources[i]);
}

}  // namespace
#endif

const OpenAl* LoadOpenAl([[maybe_unused]] const std::string& library, [[maybe_unused]] std::string* error) {
#ifdef __EMSCRIPTEN__
  static const OpenAl linked = [] {
    OpenAl t;
#define SKYLANCE_OPENAL_LINKED(f) t.f = &::f;
    SKYLANCE_OPENAL_FUNCTIONS(SKYLANCE_OPENAL_LINKED)
#undef SKYLANCE_OPENAL_LINKED
    t.alSourcePlayv = &PlayEach;
    t.alSourceStopv = &StopEach;
    return t;
  }();
  return &linked;
#else
  static std::map<std::string, OpenAl> loaded;
  if (const auto it = loaded.find(library); it != loaded.end()) return &it->second;
  ::dlerror();
  void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = ::dlerror();
    *error = std::string("cannot load OpenAL (").append(Printable(why ? std::string_view(why) : library)).append(")");
    return nullptr;
  }
  OpenAl t;
  const char* missing = nullptr;
#define SKYLANCE_OPENAL_RESOLVE(f)                                      \
  if (!missing) {                                                       \
    t.f = reinterpret_cast<decltype(t.f)>(::dlsym(lib, #f));            \
    if (!t.f) missing = #f;                                             \
  }
  SKYLANCE_OPENAL_FUNCTIONS(SKYLANCE_OPENAL_RESOLVE)
#undef SKYLANCE_OPENAL_RESOLVE
  if (missing) {
    ::dlclose(lib);
    *error = std::string("cannot use OpenAL: ").append(Printable(library)).append(" has no ").append(missing);
    return nullptr;
  }
  return &loaded.emplace(library, t).first->second;
#endif
}

}  // namespace plat
