#pragma once
// The program's entry: the game in its window, or the same shell headless on
// a virtual clock, driven by an input script and writing a trace.
namespace umain {

// Exit statuses: 0 done; 1 a file could not be read or written, or the game
// could not start; 2 bad command line or bad input script; 3 a replay's
// state check failed.
int Main(int argc, char** argv);

}  // namespace umain
