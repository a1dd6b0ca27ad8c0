#pragma once
// The OpenAL functions the sound calls, through one table: loaded at run time
// on the desktop, the linked functions in the browser.
#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace plat {

// Every al and alc function the game calls. The program does not link
// OpenAL: its library, and the libraries it pulls in, load when the first
// output opens, which is after the title is up. A build linked with OpenAL
// (WebAssembly) fills the same table with the functions themselves.
#define SKYLANCE_OPENAL_FUNCTIONS(X)                                                                        \
  X(alcOpenDevice) X(alcCloseDevice) X(alcCreateContext) X(alcDestroyContext) X(alcMakeContextCurrent)     \
  X(alcGetCurrentContext) X(alcGetError) X(alcIsExtensionPresent) X(alcGetIntegerv) X(alcGetProcAddress) \
  X(alDistanceModel) X(alGetError) X(alGetString) X(alIsExtensionPresent) X(alListenerf) X(alGenSources) \
  X(alDeleteSources) X(alSourcei) X(alSource3f) X(alSourcef) X(alGetSourcei) X(alSourcePlay)             \
  X(alSourcePlayv) X(alSourceStop) X(alSourceStopv) X(alSourcePause) X(alSourceQueueBuffers)             \
  X(alSourceUnqueueBuffers) X(alGenBuffers) X(alDeleteBuffers) X(alBufferData)

struct OpenAl {
#define SKYLANCE_OPENAL_MEMBER(f) decltype(&::f) f = nullptr;
  SKYLANCE_OPENAL_FUNCTIONS(SKYLANCE_OPENAL_MEMBER)
#undef SKYLANCE_OPENAL_MEMBER
};

// The table of `library`, loaded on its first use and kept for the rest of
// the process (OpenAL's threads and its configuration outlive any one
// device). Null, with `error` set to one line, when the library or one of
// its functions is missing; a later call tries again.
const OpenAl* LoadOpenAl(const std::string& library, std::string* error);

}  // namespace plat
