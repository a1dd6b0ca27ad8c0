#include "UMain/record/trace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "UMain/record/frame_state.h"

namespace umain {

namespace {

template <class T>
std::string Shortest(T v) {
  if (!std::isfinite(v)) return "null";  // JSON has no infinities
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string ShortestNumber(float v) { return Shortest(v); }
std::string ShortestNumber(double v) { return Shortest(v); }

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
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

void TraceWriter::Put(const std::string& line) {
  errno = 0;  // what the stream leaves here is the failed write's reason
  out_ << line;
  out_.flush();
  if (!out_) {
    const int e = errno;
    throw std::runtime_error("cannot write the trace to " + name_ + (e ? std::string(": ") + std::strerror(e) : ""));
  }
}

void TraceWriter::WriteDemoPass(long long pass, const PassResult& r, const char* state) {
  std::string line = "{\"pass\":" + std::to_string(pass) + ",\"state\":\"" + state + "\"";
  if (r.frame) line += "," + frameBody_;
  line += "}\n";
  Put(line);
}

void TraceWriter::WritePass(long long pass, const PassResult& r) {
  std::string line = "{\"pass\":" + std::to_string(pass);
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
