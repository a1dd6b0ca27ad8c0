/*
 * Turns passes and frames into lines of JSON text. CaptureFrame runs first and leaves the frame's
 * fields in frameBody_ as a bare list without braces; WritePass or WriteDemoPass then splices that
 * list into the pass's object when PassResult::frame is set, and Put sends the line out. The frame
 * must therefore be captured before its pass is written, or the line would carry the fields of an
 * earlier frame. Numbers go through ShortestNumber, which uses std::to_chars where the library has
 * it and a search with printf otherwise.
 */
#include "UMain/record/trace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "UMain/record/frame_state.h"

namespace umain {

namespace {

// Tries one significant digit, then two, and so on until the text reads back as `v`, then lays
// those digits out both plain and with an exponent. For 0.001 both forms take five characters and
// the plain one wins; for 0.0001 it is "0.0001" against "1e-04", and the exponent wins.
template <class T>
std::string ShortestByPrintf(T v) {
  // Nine digits identify every float and seventeen every double, so the loop need not test the
  // last count: it falls out with digits at the maximum.
  constexpr int kMaxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
  char sci[64];
  int digits = 1;
  for (; digits < kMaxDigits; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
    T back{};
    // A float is read back with strtof, since going through double would round twice and could
    // accept or refuse the wrong text.
    if constexpr (sizeof(T) == sizeof(float)) {
      back = std::strtof(sci, nullptr);
    } else {
      back = std::strtod(sci, nullptr);
    }
    if (back == v) break;
  }
  std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
  // sci is [-]d[.ddd]e(+|-)xx: its digits, without trailing zeros, and the
  // power of ten of the first.
  const std::string_view text(sci);
  const bool negative = text.front() == '-';
  const std::size_t e = text.find('e');
  std::string mantissa;
  for (const char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') mantissa += c;
  }
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  // atoi takes the sign and leading zeros as they stand: "-05" gives -5.
  const int exponent = std::atoi(sci + e + 1);
  const std::string sign = negative ? "-" : "";

  std::string scientific = sign + mantissa.substr(0, 1);
  if (mantissa.size() > 1) scientific.append(".").append(mantissa.substr(1));
  char tail[16];
  std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  scientific += tail;

  std::string plain = sign;
  const auto n = static_cast<int>(mantissa.size());
  // Zero keeps its sign, so negative zero comes out as "-0".
  if (mantissa == "0") {
    plain += "0";
  } else if (exponent < 0) {
    // An exponent of -1 puts the first digit right after the point; each step below adds a zero,
    // so 0.05 (digit 5, exponent -2) gets one.
    plain.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(mantissa);
  } else if (n <= exponent + 1) {
    // A whole number is written with the digits of its exact value, not
    // its shortest digits padded with zeros: as long, though.
    char whole[400];
    // The float nearest 123456789 has the shortest digits 12345679, but is written 123456792, its
    // exact value. The text brings its own sign, hence the assignment that replaces `plain`; 400
    // characters hold the 309 digits of the largest double.
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(v));
    plain = whole;
  } else {
    // 12.5 has digits 125 and exponent 1, so the point goes after two digits.
    const auto point = static_cast<std::size_t>(exponent + 1);
    plain.append(mantissa.substr(0, point)).append(".").append(mantissa.substr(point));
  }
  return plain.size() <= scientific.size() ? plain : scientific;
}

template <class T>
std::string Shortest(T v) {
  // NaN becomes null here as well.
  if (!std::isfinite(v)) return "null";  // JSON has no infinities
#ifdef __cpp_lib_to_chars
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
#else
  return ShortestByPrintf(v);
#endif
}

}  // namespace

std::string ShortestNumber(float v) { return Shortest(v); }
std::string ShortestNumber(double v) { return Shortest(v); }
std::string ShortestNumberByPrintf(float v) { return ShortestByPrintf(v); }
std::string ShortestNumberByPrintf(double v) { return ShortestByPrintf(v); }

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    // As a signed char, a byte from 0x80 up would be negative and pass the test for control
    // characters; unsigned, the bytes of UTF-8 text are copied unchanged.
    const auto ch = static_cast<unsigned char>(c);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  return out + "\"";
}

void TraceWriter::CaptureFrame(const TForm1& form, const stg::TEngine& e) {
  // The visitor VisitFrameState reports to. `first` decides whether Name puts a comma before a
  // field; Sprite sets it again because each sprite opens a new object.
  struct Writing {
    std::string b;
    bool first = true;  // of the fields of the object being written
    void Name(std::string_view name) {
      if (!first) b += ',';
      first = false;
      b += '"';
      b += name;
      b += "\":";
    }
    void Int(std::string_view name, std::int32_t v) {
      Name(name);
      b += std::to_string(v);
    }
    void Text(std::string_view name, std::string_view v) {
      Name(name);
      b += JsonString(std::string(v));
    }
    void Float(std::string_view name, float v) {
      Name(name);
      b += ShortestNumber(v);
    }
    void Double(std::string_view name, double v) {
      Name(name);
      b += ShortestNumber(v);
    }
    void Sprites(int) {
      Name("sprites");
      b += '[';
    }
    void Sprite(int index) {
      // The comma between sprites hangs on the index, since `first` only tracks fields.
      if (index) b += ',';
      b += '{';
      first = true;
    }
    void Ship(bool) {}
    void EndSprite() { b += '}'; }
    void EndSprites() { b += ']'; }
  } v;
  VisitFrameState(form.GameFrame(), e, v);
  frameBody_ = std::move(v.b);
}

// Flushing before the test makes a failure surface on the line that caused it, not on a later one.
void TraceWriter::Put(const std::string& line) {
  errno = 0;  // what the stream leaves here is the failed write's reason
  out_ << line;
  out_.flush();
  if (!out_) {
    const int e = errno;
    throw std::runtime_error("cannot write the trace to " + name_ + (e ? std::string(": ") + std::strerror(e) : ""));
  }
}

// `state` is written without escaping, so it must hold no quotes or backslashes.
void TraceWriter::WriteDemoPass(long long pass, const PassResult& r, const char* state) {
  std::string line = "{\"pass\":" + std::to_string(pass) + ",\"state\":\"" + state + "\"";
  if (r.frame) line += "," + frameBody_;
  line += "}\n";
  Put(line);
}

void TraceWriter::WritePass(long long pass, const PassResult& r) {
  std::string line = "{\"pass\":" + std::to_string(pass);
  // The first test that holds names the state: a pass that ran a frame is written as playing
  // whatever its quit and paused flags say.
  if (r.frame) {
    line += ",\"state\":\"playing\"," + frameBody_;
    if (r.gameOver) line += ",\"event\":\"gameover\"";
  } else if (r.quit) {
    line += ",\"state\":\"title\",\"event\":\"quit\"";
  } else if (r.paused) {
    line += ",\"state\":\"paused\"";
    if (r.pausedNow) line += ",\"event\":\"pause\"";
    if (r.resumed) line += ",\"event\":\"resume\"";
  } else {
    // The pass that starts a game still counts as the title's.
    line += ",\"state\":\"title\"";
    if (r.started) line += ",\"event\":\"start\"";
  }
  // A silent pass has no "sounds" key at all, not an empty array.
  if (!r.sounds.Empty()) {
    line += ",\"sounds\":[";
    bool first = true;
    for (stg::SoundEvent e : r.sounds.Events()) {
      if (!first) line += ',';
      first = false;
      line += '"';
      line += stg::SoundName(e);
      line += '"';
    }
    line += ']';
  }
  // Menus name themselves last, so that a line of a pass without one is
  // what it always was.
  if (!r.screen.empty()) line += ",\"screen\":\"" + r.screen + "\",\"item\":\"" + r.item + "\"";
  line += "}\n";
  Put(line);
}

}  // namespace umain
