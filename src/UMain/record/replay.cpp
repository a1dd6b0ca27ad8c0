#include "UMain/record/replay.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include "UMain/record/frame_state.h"
#include "platform/system/files.h"
#include "platform/system/warn.h"

namespace umain {

namespace {


// The bits of `v` as an unsigned integer of its size (std::bit_cast where the
// standard library has it; Emscripten 3.1.6's has not).
template <class U, class F>
U Bits(F v) {
  static_assert(sizeof(U) == sizeof(F));
#ifdef __cpp_lib_bit_cast
  return std::bit_cast<U>(v);
#else
  U u;
  std::memcpy(&u, &v, sizeof u);
  return u;
#endif
}

// FNV-1a, 64 bits, fed one byte at a time in a fixed order.
class Fnv1a {
 public:
  void Byte(std::uint8_t b) {
    h_ ^= b;
    h_ *= 0x100000001b3ull;
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) { U32(Bits<std::uint32_t>(v)); }
  void F64(double v) { U64(Bits<std::uint64_t>(v)); }
  // Length first, so that "ab"+"c" and "a"+"bc" differ.
  void Str(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    for (char c : s) Byte(static_cast<std::uint8_t>(c));
  }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  return stamp;
}

std::string CheckLine(int frame, std::uint64_t hash) {
  return "# check " + std::to_string(frame) + " " + HashText(hash) + "\n";
}

}  // namespace

std::uint64_t StateHash(const TForm1& form, const stg::TEngine& e) {
  // Names are the trace's; the hash takes the values, the sprite count and
  // a byte that tells the ship from the rest.
  struct Hashing {
    Fnv1a h;
    void Int(std::string_view, std::int32_t v) { h.I32(v); }
    void Text(std::string_view, std::string_view v) { h.Str(v); }
    void Float(std::string_view, float v) { h.F32(v); }
    void Double(std::string_view, double v) { h.F64(v); }
    void Sprites(int count) { h.I32(count); }
    void Sprite(int) {}
    void Ship(bool ship) { h.Byte(ship ? 1 : 0); }
    void EndSprite() {}
    void EndSprites() {}
  } v;
  VisitFrameState(form.GameFrame(), e, v);
  return v.h.Value();
}

std::string HashText(std::uint64_t hash) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

// --- TRecorder ---

TRecorder::TRecorder(std::string when) : when_(when.empty() ? LocalNow() : std::move(when)) {}

TRecorder::~TRecorder() {
  // Passes a Flush has seen were reported by its caller, written or not.
  if ((!out_ && !path_) || flushedPasses_ == passes_) return;
  if (auto err = Flush()) plat::Warn(*err);
}

void TRecorder::WriteTo(std::ostream& out, std::string name) {
  out_ = &out;
  outName_ = std::move(name);
}

void TRecorder::WriteToFile(std::string path) { path_ = std::move(path); }

std::string TRecorder::Header() const { return "# skylance " SKYLANCE_VERSION " recording, " + when_ + "\n"; }

std::string TRecorder::Header(int practice) const {
  std::string header = Header();
  if (practice > 0) header.append("# practice ").append(std::to_string(practice)).append("\n");
  return header;
}

void TRecorder::CaptureFrame(const TForm1& form, const stg::TEngine& engine) {
  const int frame = form.GameFrame();
  // Unhashed frames carry no check: a game's last is hashed at its end.
  const bool named = !hashOnDemand_ || frame % kCheckEvery == 0;
  frame_.emplace(frame, named ? StateHash(form, engine) : 0);
}

void TRecorder::GameEnding(const TForm1& form) {
  const stg::TEngine* engine = form.engine();
  if (!engine) return;
  // A game over ends the game in the pass of its last frame, not yet
  // recorded; a quit in a pass of its own, after the last frame's.
  std::optional<std::pair<int, std::uint64_t>>& last = frame_ ? frame_ : gameLast_;
  if (last && last->first == form.GameFrame()) last->second = StateHash(form, *engine);
}

void TRecorder::Record(const plat::InputSnapshot& input, const PassResult& r, int frame, std::uint64_t hash) {
  frame_.emplace(frame, hash);
  Record(input, r);
}

void TRecorder::CloseRun() {
  if (runLength_ == 0) return;
  body_ += FormatInputLine(run_, runLength_);
  body_ += '\n';
  runLength_ = 0;
}

void TRecorder::SettleLast() {
  if (!last_) return;
  if (runLength_ > 0 && run_ == last_->input) {
    ++runLength_;
  } else {
    CloseRun();
    run_ = last_->input;
    runLength_ = 1;
  }
  if (!last_->check.empty()) {
    CloseRun();
    body_ += last_->check;
  }
  last_.reset();
}

void TRecorder::Record(const plat::InputSnapshot& input, const PassResult& r) {
  std::optional<std::pair<int, std::uint64_t>> frame;
  frame.swap(frame_);
  if (!r.done) return;
  ++passes_;
  if (r.started) StartGame(r.practice);
  SettleLast();
  last_ = Pending{};  // not emplace(): clang 14 sees no default constructor for the nested struct
  last_->input = Written(input, r);
  if (r.frame && frame) gameLast_ = frame;
  // Every 300th frame and the game's last, whichever way it ended: a quit
  // runs no frame, so its check is the last frame's.
  std::optional<std::pair<int, std::uint64_t>> check;
  if (r.frame && frame && (frame->first % kCheckEvery == 0 || r.gameOver)) check = frame;
  if (r.quit) check = gameLast_;
  if (check && check->first != checkedFrame_) {
    last_->check = CheckLine(check->first, check->second);
    checkedFrame_ = check->first;
  }
  if (r.gameOver || r.quit) {
    SettleLast();
    CloseRun();
    lastGame_ = {gameStart_, body_.size()};
    lastGamePractice_ = gamePractice_;
    if (out_ || path_) error_ = Flush();
  }
}

plat::InputSnapshot TRecorder::Written(const plat::InputSnapshot& input, const PassResult& r) {
  // Only what the script format carries; the rest never reaches the game.
  plat::InputSnapshot in = input;
  in.joy.wZpos = 0;
  // The key that went down matters only to a pass that read it.
  if (!r.readKey) in.pressedKey = 0;
  if (!in.joyOk) in.joy = {};
  return in;
}

void TRecorder::StartGame(int practice) {
  // A game's lines start with its first pass, so that they stand alone.
  SettleLast();
  CloseRun();
  if (!out_ && !path_ && lastGame_) {
    // Kept only for GameText, and the last game has been had: what came
    // before this one goes.
    body_.clear();
    lastGame_.reset();
  }
  // A recording whose first pass starts a practice plays back as one.
  if (body_.empty()) headPractice_ = practice;
  gamePractice_ = practice;
  gameStart_ = body_.size();
  gameLast_.reset();
  checkedFrame_ = 0;
}

std::optional<std::string> TRecorder::Flush() {
  flushedPasses_ = passes_;
  SettleLast();
  CloseRun();
  if (out_) {
    if (!headerWritten_) *out_ << Header(headPractice_);
    headerWritten_ = true;
    errno = 0;  // what the stream leaves here is the failed write's reason
    out_->write(body_.data() + written_, static_cast<std::streamsize>(body_.size() - written_));
    out_->flush();
    written_ = body_.size();
    if (!*out_) {
      const int e = errno;
      return "cannot write the recording to " + outName_ + (e ? std::string(": ") + std::strerror(e) : "");
    }
  }
  if (path_) {
    if (auto err = plat::WriteFileAtomically(*path_, Text())) return err;
  }
  return std::nullopt;
}

std::string TRecorder::Text() const {
  std::string text = Header(headPractice_) + body_;
  // What is still open goes out as it would be settled now.
  plat::InputSnapshot run = run_;
  long long length = runLength_;
  if (last_) {
    if (length > 0 && run == last_->input) {
      ++length;
    } else {
      if (length > 0) text += FormatInputLine(run, length) + "\n";
      run = last_->input;
      length = 1;
    }
  }
  if (length > 0) text += FormatInputLine(run, length) + "\n";
  if (last_) text += last_->check;
  return text;
}

std::string TRecorder::GameText() const {
  if (!lastGame_) return {};
  return Header(lastGamePractice_) + body_.substr(lastGame_->first, lastGame_->second - lastGame_->first);
}

// --- TVerifier ---

void TVerifier::Expect(const StateCheck& c) {
  if (failure_) return;
  Settle();
  const std::string at = source_ + ":" + std::to_string(c.line) + ": state check failed at frame " +
                         std::to_string(c.frame) + ": ";
  if (!last_) {
    failure_ = at + "the replay has run no frame";
  } else if (last_->first != c.frame) {
    failure_ = at + "the replay was at frame " + std::to_string(last_->first);
  } else if (hashLost_) {
    failure_ = at + "the replay's state after it was gone before the check was read";
  } else if (last_->second != c.hash) {
    failure_ = at + "recorded " + HashText(c.hash) + ", replayed " + HashText(last_->second);
  } else {
    ++verified_;
    verifiedFrames_ = frames_;
  }
}

void TVerifier::CaptureFrame(const TForm1& form, const stg::TEngine& engine) {
  Frame(form.GameFrame(), hashOnDemand_ ? 0 : StateHash(form, engine), engine.Score());
  if (hashOnDemand_) unhashed_ = &form;
}

void TVerifier::GameEnding() { Settle(); }

void TVerifier::Follow(TForm1& form) {
  form.AfterFrame = [this, &form, before = std::move(form.AfterFrame)](const stg::TEngine& e) {
    if (before) before(e);
    CaptureFrame(form, e);
  };
  form.OnGameEnd = [this, before = std::move(form.OnGameEnd)](const GameResult& g) {
    if (before) before(g);
    GameEnding();
  };
  HashOnDemand();
}

void TVerifier::Settle() {
  if (!unhashed_) return;
  const TForm1& form = *unhashed_;
  unhashed_ = nullptr;
  // The same game, no frame since: the state is the last frame's.
  if (form.engine() && last_ && form.GameFrame() == last_->first) {
    last_->second = StateHash(form, *form.engine());
  } else {
    hashLost_ = true;
  }
}

void TVerifier::Frame(int frame, std::uint64_t hash, int score) {
  unhashed_ = nullptr;
  hashLost_ = false;
  last_.emplace(frame, hash);
  ++frames_;
  score_ = score;
}

std::string TVerifier::Summary() const {
  auto count = [](long long n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
  };
  const std::string beyond = count(beyond_, "state check") + (beyond_ == 1 ? " lies" : " lie") +
                             " beyond the frames asked for";
  if (NothingVerified()) {
    if (beyond_ > 0) return source_ + ": nothing verified: its " + beyond;
    return source_ + ": no state checks: nothing verified";
  }
  std::string s = source_ + ": " + count(verifiedFrames_, "frame") + " verified by " + count(verified_, "check");
  if (UncheckedFrames() > 0) s += "; " + count(UncheckedFrames(), "later frame") + " unchecked";
  if (beyond_ > 0) s += "; " + beyond;
  return s;
}

// --- Kept replays ---

namespace {

constexpr std::string_view kScorePrefix = "# score ";

}  // namespace

std::optional<long long> ClaimedScore(std::string_view firstLine) {
  if (firstLine.substr(0, kScorePrefix.size()) != kScorePrefix) return std::nullopt;
  std::string_view digits = firstLine.substr(kScorePrefix.size());
  // Lines end as --verify reads them: a carriage return before the break
  // belongs to the break.
  if (!digits.empty() && digits.back() == '\r') digits.remove_suffix(1);
  long long score = -1;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), score);
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' || ec != std::errc() ||
      p != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return score;
}

long long KeptScore(const std::string& text) {
  // A file cut short or edited into something that does not play is no
  // record of anything. It is read as any script is: a byte-order mark
  // skipped, checks in order.
  if (text.find('\n') == std::string::npos) return -1;
  std::istringstream in(text);
  InputScript script(in, "best");
  script.SetCheckHandler([](const StateCheck&) {});
  try {
    script.CheckAll();
  } catch (const InputScriptError&) {
    return -1;
  }
  return ClaimedScore(script.FirstLine()).value_or(-1);
}

std::optional<std::string> VerifyScoreHeader(const std::string& firstLine, const TVerifier& verifier,
                                             bool gameEnded) {
  const std::optional<long long> claimed = ClaimedScore(firstLine);
  if (!claimed) return std::nullopt;
  const std::string head = verifier.Source() + ": kept with score " + std::to_string(*claimed);
  if (!gameEnded) return head + ", but no game ends in it";
  if (verifier.LastScore() != *claimed) {
    return head + ", but its game ends with " + std::to_string(verifier.LastScore());
  }
  return std::nullopt;
}

std::string KeptText(int score, const std::string& text) {
  return std::string(kScorePrefix).append(std::to_string(score)).append("\n").append(text);
}

}  // namespace umain
