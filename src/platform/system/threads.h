#pragma once
// How work that may run beside the calling thread is launched: on a thread of
// its own where the build has threads (SKYLANCE_THREADS), else deferred, so
// that it runs on the thread that asks for its result.
#include <future>

namespace plat {

#if SKYLANCE_THREADS
inline constexpr std::launch kBesideLaunch = std::launch::async;
#else
inline constexpr std::launch kBesideLaunch = std::launch::deferred;
#endif

}  // namespace plat
