#pragma once
// A headless run: the shell's loop on a clock that advances 20 ms per pass,
// driven by the input script, with the trace, screenshots and the mix of
// what a player would hear as the command line asks.
#include "UMain/app/options.h"
#include "UMain/app/run.h"

namespace umain {

// Returns the exit status; throws RunError (see app.h) for a failed run.
int RunHeadless(const Options& o, Io& io);

}  // namespace umain
