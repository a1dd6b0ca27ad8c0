#pragma once
// The trace: one JSON object per idle pass that ran, one line each, flushed as
// it is written. Tools and tests read it; its shape is a contract.
#include <ostream>
#include <stdexcept>
#include <string>

#include "UMain/shell/form1.h"

namespace umain {

class TraceWriter {
 public:
  // `name` is how errors call the output ("-" for standard output).
  TraceWriter(std::ostream& out, std::string name) : out_(out), name_(std::move(name)) {}
  // Hook this onto TForm1::AfterFrame: it records the game after the frame.
  void CaptureFrame(const TForm1& form, const stg::TEngine& engine);
  // Writes the line of pass `pass` (from 1) given what the pass did. Throws
  // std::runtime_error naming the output when it cannot be written.
  void WritePass(long long pass, const PassResult& r);
  // A pass of the attract demo: "state":"demo", with the frame's fields when
  // the demo's pass ran a frame (CaptureFrame it from the demo's shell). A
  // replay watched in the window writes its passes the same way as
  // "state":"replay".
  void WriteDemoPass(long long pass, const PassResult& r, const char* state = "demo");

 private:
  // Writes and flushes one line; throws naming the trace and the reason.
  void Put(const std::string& line);

  std::ostream& out_;
  std::string name_;
  std::string frameBody_;  // the playing object's fields after the last frame
};

// Shortest decimal text that reads back to the same float / double.
std::string ShortestNumber(float v);
std::string ShortestNumber(double v);
// The same for a finite `v`, through printf and strtod alone, for standard
// libraries without a floating std::to_chars (Emscripten 3.1.6's): the fewest
// significant digits that read back as `v`, written plain or with an
// exponent, whichever is shorter (plain on a tie), as to_chars writes them.
std::string ShortestNumberByPrintf(float v);
std::string ShortestNumberByPrintf(double v);
// A JSON string literal, quotes included.
std::string JsonString(const std::string& s);

}  // namespace umain
