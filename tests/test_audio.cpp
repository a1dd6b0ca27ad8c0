// The sound: WAV parsing, the voice pool, music looping, and the shell's
// sound board heard through OpenAL's loopback device over whole games.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "UMain/app/sound_board.h"
#include "UMain/record/wav_writer.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "platform/sound/audio.h"
#include "platform/system/embedded.h"
#include "support/autopilot.h"
#include "support/whole_game.h"

namespace {

using plat::InputSnapshot;
using plat::Action;
using plat::TAudio;
using stg::SoundEvent;
using umain::PassResult;

constexpr double kFullScale = 32768.0;
constexpr int kPassFrames = umain::TSoundBoard::kPassFrames;

// ------------------------------------------------------------ helpers

struct Level {
  double peak = 0;  // largest |sample|, 1 = full scale
  double rms = 0;   // over all samples, 1 = full scale
};

Level Measure(std::span<const std::int16_t> s) {
  Level l;
  double sum = 0;
  for (const std::int16_t v : s) {
    const double x = v / kFullScale;
    l.peak = std::max(l.peak, std::abs(x));
    sum += x * x;
  }
  l.rms = s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
  return l;
}

double Db(double x) { return 20 * std::log10(std::max(x, 1e-9)); }

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// The parts of a WAV file a test may spoil.
struct WavShape {
  unsigned format = 1, channels = 1, bits = 16;
  std::uint32_t rate = 44100;
  std::vector<std::int16_t> samples{0, 1000, -1000, 32767, -32768, 5};
  bool fmt = true, data = true;
  bool oddChunkFirst = false;            // a 3-byte "LIST" chunk (and its pad) before "fmt "
  std::optional<std::uint32_t> riffSize;  // in place of the true one
  std::optional<std::uint32_t> dataSize;  // likewise
  std::optional<std::uint32_t> fmtSize;   // likewise (the body stays 16 bytes)
  std::size_t cut = 0;                    // bytes cut from the end
};

std::vector<std::uint8_t> Wav(const WavShape& w) {
  std::vector<std::uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);
  PutTag(b, "WAVE");
  if (w.oddChunkFirst) {
    PutTag(b, "LIST");
    Put32(b, 3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
  }
  if (w.fmt) {
    PutTag(b, "fmt ");
    Put32(b, w.fmtSize.value_or(16));
    Put16(b, w.format);
    Put16(b, w.channels);
    Put32(b, w.rate);
    Put32(b, w.rate * w.channels * w.bits / 8);
    Put16(b, w.channels * w.bits / 8);
    Put16(b, w.bits);
    // A longer "fmt " chunk carries more after the 16 bytes read.
    if (w.fmtSize && *w.fmtSize > 16 && *w.fmtSize < 64) b.resize(b.size() + *w.fmtSize - 16);
  }
  if (w.data) {
    PutTag(b, "data");
    Put32(b, w.dataSize.value_or(static_cast<std::uint32_t>(w.samples.size() * 2)));
    for (const std::int16_t s : w.samples) Put16(b, static_cast<std::uint16_t>(s));
  }
  const std::uint32_t riff = w.riffSize.value_or(static_cast<std::uint32_t>(b.size() - 8));
  for (int i = 0; i < 4; ++i) b[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
  b.resize(b.size() - std::min(w.cut, b.size()));
  return b;
}

// A steady mono tone, long enough to outlast a test.
std::vector<std::uint8_t> Tone(double seconds, double amplitude) {
  WavShape w;
  w.samples.resize(static_cast<std::size_t>(seconds * 44100));
  for (std::size_t i = 0; i < w.samples.size(); ++i) {
    w.samples[i] = static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(0.0626 * static_cast<double>(i))));
  }
  return Wav(w);
}

TAudio Loopback(int voices = TAudio::kDefaultVoices) {
  std::string warning;
  TAudio a = TAudio::OpenLoopback(&warning, voices);
  EXPECT_EQ(warning, "");
  EXPECT_TRUE(a.IsLoopback());
  return a;
}

// One pass of time on a bare TAudio: Update, then the pass's mix.
std::vector<std::int16_t> Step(TAudio& a, int frames = kPassFrames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
  EXPECT_EQ(a.Update(20), std::nullopt);
  a.Render(out);
  return out;
}

InputSnapshot Keys(std::initializer_list<Action> keys) {
  InputSnapshot in;
  for (Action k : keys) in.Set(k, true);
  return in;
}

umain::AudioSettings Loud() {
  umain::AudioSettings s;
  s.musicVolume = s.effectsVolume = 100;
  return s;
}

// A game through the shell with its sound rendered through the loopback,
// 882 frames per pass, as a headless run records it.
struct Rig {
  std::int64_t now = 0;
  umain::TShell formShell{now, {}};
  umain::TForm1& form = formShell.Form();
  umain::TSoundBoard board;
  std::span<const std::int16_t> mix;  // the last pass's
  Level level;                        // ... and its level

  explicit Rig(const umain::AudioSettings& s = Loud(), bool mute = false) : board(Loopback(), s, mute) {
    formShell.Start();
  }
  PassResult Pass(const InputSnapshot& in = {}) {
    const PassResult r = formShell.Pass(now += 20, in);
    EXPECT_EQ(board.AfterPass(r, formShell), std::nullopt);
    mix = board.RenderPass();
    level = Measure(mix);
    return r;
  }
  // Starts a game with an unbreakable ship. Call it through
  // ASSERT_NO_FATAL_FAILURE: a failure here must stop the test.
  void Start() {
    const PassResult r = Pass(Keys({Action::Fire}));
    ASSERT_TRUE(r.started);
    form.engine()->jiki()->setHp(1e9);
  }
  PassResult Fly(long long frame) { return Pass(testsupport::Autopilot(*form.engine(), frame)); }
};

bool Has(const PassResult& r, SoundEvent e) {
  const auto ev = r.sounds.Events();
  return std::find(ev.begin(), ev.end(), e) != ev.end();
}

std::uint64_t Fnv(std::uint64_t h, std::span<const std::int16_t> s) {
  for (const std::int16_t v : s) {
    h = (h ^ static_cast<std::uint16_t>(v)) * 1099511628211ull;
  }
  return h;
}

// ------------------------------------------------------------ WAV files

TEST(AudioWav, ParsesGoodFilesAndNamesTheBrokenOnes) {
  struct Case {
    const char* what;
    WavShape shape;
    const char* error;  // nullptr: parses
  };
  auto with = [](auto change) {
    WavShape w;
    change(w);
    return w;
  };
  const Case cases[] = {
      {"plain mono", WavShape{}, nullptr},
      {"stereo", with([](WavShape& w) { w.channels = 2; }), nullptr},
      {"odd chunk skipped with its pad", with([](WavShape& w) { w.oddChunkFirst = true; }), nullptr},
      {"longer fmt chunk", with([](WavShape& w) { w.fmtSize = 18; w.samples = {7, 7}; }), nullptr},
      {"cut in the samples", with([](WavShape& w) { w.cut = 3; }), "truncated"},
      {"cut to the RIFF tag", with([](WavShape& w) { w.cut = 10000; }), "not a RIFF/WAVE file"},
      {"cut in the fmt chunk", with([](WavShape& w) { w.data = false; w.cut = 4; }), "truncated"},
      {"huge data size", with([](WavShape& w) { w.dataSize = 0xFFFFFFFFu; }), "truncated"},
      {"huge RIFF size", with([](WavShape& w) { w.riffSize = 0xFFFFFFFFu; }), "truncated"},
      {"huge fmt size", with([](WavShape& w) { w.fmtSize = 0xFFFFFFF0u; }), "truncated"},
      {"short fmt chunk", with([](WavShape& w) { w.fmtSize = 14; w.samples = {1, 2, 3}; }), "too short"},
      {"float samples", with([](WavShape& w) { w.format = 3; }), "format 3"},
      {"8-bit samples", with([](WavShape& w) { w.bits = 8; }), "8-bit"},
      {"three channels", with([](WavShape& w) { w.channels = 3; }), "3 channels"},
      {"absurd rate", with([](WavShape& w) { w.rate = 4000000; }), "sample rate"},
      {"no fmt chunk", with([](WavShape& w) { w.fmt = false; }), "no \"fmt \" chunk"},
      {"no data chunk", with([](WavShape& w) { w.data = false; }), "no \"data\" chunk"},
      {"no samples", with([](WavShape& w) { w.samples.clear(); }), "no samples"},
      {"half a stereo frame", with([](WavShape& w) { w.channels = 2; w.samples = {1, 2, 3}; }), "middle of a frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> bytes = Wav(c.shape);
    if (!c.error) {
      const plat::WavPcm pcm = plat::ParseWav(bytes, "good.wav");
      EXPECT_EQ(pcm.channels, static_cast<int>(c.shape.channels));
      EXPECT_EQ(pcm.rate, 44100);
      EXPECT_EQ(pcm.samples, c.shape.samples);
      continue;
    }
    try {
      plat::ParseWav(bytes, "bad.wav");
      ADD_FAILURE() << "parsed";
    } catch (const plat::AudioError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind("bad.wav: ", 0), 0u) << m;
      EXPECT_NE(m.find(c.error), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
  }
}

TEST(AudioWav, EveryEmbeddedEffectIsMonoAt44100) {
  for (int i = 0; i < stg::kSoundEventCount; ++i) {
    const std::string name = stg::SoundName(static_cast<SoundEvent>(i));
    const plat::WavPcm pcm = plat::ParseWav(plat::EmbeddedAsset(name), name + ".wav");
    EXPECT_EQ(pcm.channels, 1) << name;
    EXPECT_EQ(pcm.rate, 44100) << name;
    EXPECT_GT(pcm.Frames(), 1000u) << name;
  }
}

// A broken sound stops the program at start even where no sound plays.
TEST(AudioLoad, BrokenFilesThrowNamingThemOnSilentAndLoopbackOutputs) {
  TAudio silent;
  TAudio loop = Loopback();
  const std::vector<std::uint8_t> wav = Tone(0.1, 0.5);
  const std::vector<std::uint8_t> cutWav(wav.begin(), wav.end() - 7);
  for (TAudio* a : {&silent, &loop}) {
    EXPECT_EQ(a->LoadEffect("fine.wav", wav, {}), 0);
    try {
      a->LoadEffect("boom.wav", cutWav, {});
      ADD_FAILURE() << "a cut WAV loaded";
    } catch (const plat::AudioError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("boom.wav: truncated", 0), 0u) << e.what();
    }
    try {
      a->LoadMusic("loop.ogg", wav);
      ADD_FAILURE() << "a WAV loaded as music";
    } catch (const plat::AudioError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("loop.ogg: not an Ogg Vorbis stream", 0), 0u) << e.what();
    }
    const std::span<const std::uint8_t> ogg = plat::EmbeddedAsset("stage1");
    try {
      a->LoadMusic("half.ogg", ogg.first(ogg.size() / 2));
      ADD_FAILURE() << "half a track loaded";
    } catch (const plat::AudioError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("half.ogg: ", 0), 0u) << e.what();
    }
  }
}

// ------------------------------------------------------------ the voice pool

TEST(AudioVoices, CopiesAreCappedAndABurstInOnePassIsOneSound) {
  TAudio a = Loopback();
  const int boom = a.LoadEffect("boom", Tone(2, 0.3), {2, 4, 1.0f});
  for (int i = 0; i < 20; ++i) a.Play(boom);
  EXPECT_EQ(a.Voices(boom), 1) << "twenty copies on one sample are one louder sound";
  const Level one = Measure(Step(a));
  for (int pass = 0; pass < 20; ++pass) {
    a.Play(boom);
    const Level l = Measure(Step(a));
    EXPECT_LE(a.Voices(boom), 4);
    EXPECT_LE(l.peak, 4.2 * one.peak) << "pass " << pass;
  }
  EXPECT_EQ(a.Voices(boom), 4);
  EXPECT_EQ(a.VoicesInUse(), 4);
}

TEST(AudioVoices, PriorityDecidesWhoPlaysWhenThePoolIsFull) {
  TAudio a = Loopback(8);
  const int shot = a.LoadEffect("shot", Tone(3, 0.05), {0, 32, 0.5f});
  const int boom = a.LoadEffect("boom", Tone(3, 0.05), {2, 32, 0.5f});
  const int end = a.LoadEffect("ship_destroyed", Tone(3, 0.5), {4, 1, 1.0f});
  for (int i = 0; i < 8; ++i) {
    a.Play(shot);
    Step(a);
  }
  ASSERT_EQ(a.Voices(shot), 8);
  const Level shots = Measure(Step(a));

  a.Play(end);
  const Level withEnd = Measure(Step(a));
  EXPECT_EQ(a.Voices(end), 1) << "the ship's end takes a shot's voice";
  EXPECT_EQ(a.Voices(shot), 7);
  EXPECT_GT(withEnd.rms, 3 * shots.rms) << "and is heard";

  // Equal priority takes the oldest of the lowest; nothing lower takes
  // anything from what is higher.
  for (int i = 0; i < 7; ++i) {
    a.Play(boom);
    Step(a);
  }
  EXPECT_EQ(a.Voices(boom), 7);
  EXPECT_EQ(a.Voices(shot), 0);
  a.Play(shot);
  Step(a);
  EXPECT_EQ(a.Voices(shot), 0) << "a shot never silences an explosion";
  a.Play(boom);
  Step(a);
  EXPECT_EQ(a.Voices(boom), 7);
  EXPECT_EQ(a.Voices(end), 1) << "nor does an explosion the ship's end";

  a.SetEffectsOn(false);
  EXPECT_EQ(a.VoicesInUse(), 0);
  a.Play(end);
  EXPECT_EQ(a.VoicesInUse(), 0);
}

// ------------------------------------------------------------ music

// The file is exactly one loop: after its last frame the next is its first,
// so the second time round is the first again, sample for sample (within
// the dither's least bits), with no gap in between.
TEST(AudioMusic, TheLoopGoesOnFromItsFirstFrameWithoutAGap) {
  TAudio a = Loopback();
  const int track = a.LoadMusic("stage3.ogg", plat::EmbeddedAsset("stage3"));
  const std::int64_t loop = a.MusicFrames(track);
  ASSERT_GT(loop, 44100 * 10);
  a.PlayMusic(track);
  std::vector<std::int16_t> all;
  all.reserve(static_cast<std::size_t>(loop + 8 * kPassFrames) * 2);
  while (static_cast<std::int64_t>(all.size()) / 2 < loop + 6 * kPassFrames) {
    const std::vector<std::int16_t> pass = Step(a);
    all.insert(all.end(), pass.begin(), pass.end());
  }
  const std::size_t from = 1000, to = 5 * kPassFrames;
  const std::span<const std::int16_t> first(all.data() + 2 * from, 2 * (to - from));
  const std::span<const std::int16_t> again(all.data() + 2 * (static_cast<std::size_t>(loop) + from), 2 * (to - from));
  EXPECT_GT(Db(Measure(first).rms), -30);
  int worst = 0;
  for (std::size_t i = 0; i < first.size(); ++i) worst = std::max(worst, std::abs(first[i] - again[i]));
  EXPECT_LE(worst, 3) << "the second time round differs from the first";
  // No pass around the seam is silent.
  for (std::int64_t f = loop - 3 * kPassFrames; f < loop + 3 * kPassFrames; f += kPassFrames) {
    EXPECT_GT(Db(Measure({all.data() + 2 * f, 2 * kPassFrames}).rms), -40) << "frame " << f;
  }
}

TEST(AudioMusic, VolumeOffAndFade) {
  TAudio a = Loopback();
  const int track = a.LoadMusic("title.ogg", plat::EmbeddedAsset("title"));
  a.PlayMusic(track);
  for (int i = 0; i < 10; ++i) Step(a);
  auto rms = [&](int passes) {
    double sum = 0;
    for (int i = 0; i < passes; ++i) sum += Measure(Step(a)).rms;
    return sum / passes;
  };
  const double full = rms(10);
  a.SetMusicVolume(50);
  EXPECT_NEAR(rms(10) / full, 0.25, 0.1) << "half the volume is a quarter of the gain";
  a.SetMusicVolume(100);
  a.SetMusicOn(false);
  Step(a);
  EXPECT_LT(Db(Measure(Step(a)).peak), -60);
  a.SetMusicOn(true);
  Step(a);
  EXPECT_NEAR(rms(10) / full, 1.0, 0.5);
  a.FadeOutMusic(400);  // 20 passes
  const double early = rms(5);
  const double late = rms(10);
  EXPECT_LT(late, 0.7 * early);
  for (int i = 0; i < 6; ++i) Step(a);
  EXPECT_LT(Db(Measure(Step(a)).peak), -60) << "the fade has ended";
  EXPECT_EQ(a.MusicTrack(), -1);
}

// ------------------------------------------------------------ the sound board

// The busiest moments of a whole game, at the default volumes, music and
// effects: the autopilot shoots down everything of the three stages, then
// loses its ship, and the title follows.
TEST(SoundBoard, AWholeGameNeverPeaksAboveMinusOneDbfs) {
  const testsupport::WholeGame& game = testsupport::TheWholeGame();
  ASSERT_TRUE(game.started);
  EXPECT_EQ(game.boardWarnings, std::vector<std::string>{});
  ASSERT_GE(game.looped, 0) << "still running after " << game.passes.size() << " passes";
  for (int pass = 0; pass <= game.looped; ++pass) ASSERT_TRUE(game.passes[static_cast<std::size_t>(pass)].frame);
  for (const auto& s : game.stages) EXPECT_EQ(s.music, s.stageTrack) << "stage " << s.stage;
  // How many passes from `from` to `to` let the player hear one of `events`.
  auto passesWith = [&](int from, int to, std::initializer_list<SoundEvent> events) {
    int passes = 0;
    for (int i = from; i <= to; ++i) {
      const auto& heard = game.passes[static_cast<std::size_t>(i)].sounds;
      passes += std::find_first_of(heard.begin(), heard.end(), events.begin(), events.end()) != heard.end() ? 1 : 0;
    }
    return passes;
  };
  EXPECT_GT(passesWith(0, game.looped, {SoundEvent::EnemyDestroyed, SoundEvent::LargeDestroyed}), 100);
  ASSERT_GE(game.stages.size(), 4u);
  EXPECT_EQ(game.stages.front().stage, 1);
  EXPECT_EQ(game.stages.back().stage, 4);
  EXPECT_EQ(game.stages.back().stageTrack, game.stages.front().stageTrack) << "the loop plays the first stage's music";
  // Then the ship is mortal again, for its hits, its end and the jingle.
  ASSERT_GE(game.over, 0) << "the ship survived";
  EXPECT_GT(passesWith(game.looped + 1, game.over, {SoundEvent::ShipHit}), 0);
  EXPECT_GT(passesWith(game.looped + 1, game.over, {SoundEvent::ShipDestroyed}), 0);
  const auto loudest = std::max_element(game.passes.begin(), game.passes.end(),
                                        [](const auto& a, const auto& b) { return a.peak < b.peak; });
  const double peak = loudest->peak;
  const long peakPass = loudest - game.passes.begin();
  EXPECT_LE(Db(peak), -1.0) << "at pass " << peakPass;
  EXPECT_GT(Db(peak), -12.0) << "suspiciously quiet";
  std::printf("whole game: %zu passes, peak %.2f dBFS at pass %ld\n", game.passes.size(), Db(peak), peakPass);
}

// The whole game weighed as a player's level meter weighs it: the loudness
// games are mixed to, with room above the loudest moment for a converter's
// overshoot, and some width to it.
TEST(SoundBoard, AWholeGameIsMixedToAGamesLoudness) {
  const testsupport::WholeGame& game = testsupport::TheWholeGame();
  ASSERT_GE(game.over, 0);
  const testsupport::WholeGame::Mix& mix = game.mix;
  std::printf("whole game: %.2f LUFS, true peak %.2f dBTP, left-right correlation %.3f\n", mix.lufs, mix.truePeakDb,
              mix.correlation);
  EXPECT_GE(mix.lufs, -17.0);
  EXPECT_LE(mix.lufs, -15.0);
  EXPECT_LE(mix.truePeakDb, -1.0);
  EXPECT_LT(mix.correlation, 0.985) << "nearly mono";
  EXPECT_GT(mix.correlation, 0.5) << "the two sides fall apart";
}

// Where a sound happens across the playfield is where it is heard: a little
// to that side, the nearer side at the effect's full level, never one ear
// alone, and the middle even.
TEST(SoundBoard, AnEffectIsPannedByWhereItHappened) {
  struct Case {
    float x;           // across the playfield, pixels
    double farToNear;  // the quieter side's level over the louder side's
    int louder;        // -1 left, 0 neither, 1 right
  };
  const Case cases[] = {
      {320, 1.0, 0},   // the middle
      {0, 0.6, -1},    // the left edge: as far as it goes
      {160, 0.8, -1},  // halfway out
      {480, 0.8, 1},   //
      {640, 0.6, 1},   // the right edge
      {-300, 0.6, -1}, // beyond the edges, as at them
      {5000, 0.6, 1},  //
  };
  std::string warning;
  TAudio a = TAudio::OpenLoopback(&warning);
  ASSERT_FALSE(a.Silent()) << warning;
  const std::vector<std::uint8_t> tone = Tone(0.5, 0.5);
  const int effect = a.LoadEffect("tone.wav", tone, {0, 1, 1.0f});
  std::vector<std::int16_t> out(2 * kPassFrames);
  double centreLevel = 0;
  for (const Case& c : cases) {
    a.StopEffects();
    a.Play(effect, umain::TSoundBoard::PanAt(c.x));
    a.Render(out);  // OpenAL eases a source's gains in over its first mix: weighed from the next
    a.Render(out);
    double left = 0, right = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
      left += double(out[i]) * out[i];
      right += double(out[i + 1]) * out[i + 1];
    }
    left = std::sqrt(left), right = std::sqrt(right);
    ASSERT_GT(std::max(left, right), 0) << "x " << c.x;
    const double nearer = std::max(left, right), farther = std::min(left, right);
    if (c.x == 320) centreLevel = nearer;
    EXPECT_NEAR(farther / nearer, c.farToNear, 0.01) << "x " << c.x;
    EXPECT_NEAR(nearer, centreLevel, 0.01 * centreLevel) << "x " << c.x << ": the nearer side keeps its level";
    EXPECT_EQ(c.louder, left > right * 1.001 ? -1 : right > left * 1.001 ? 1 : 0) << "x " << c.x;
  }
}

// The game says where: the ship's volley from the ship's middle, a hit from
// the sprite hit; the frame's events and their places stay in step.
TEST(SoundBoard, SoundsAreReportedWhereTheyHappen) {
  umain::AudioSettings s = Loud();
  s.music = false;
  Rig rig(s);
  ASSERT_NO_FATAL_FAILURE(rig.Start());
  int shots = 0, hits = 0;
  for (int pass = 0; pass < 1500; ++pass) {
    const PassResult r = rig.Fly(pass);
    const auto events = r.sounds.Events();
    const auto xs = r.sounds.Xs();
    ASSERT_EQ(events.size(), xs.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_GE(xs[i], -64.0f);
      EXPECT_LE(xs[i], stg::kSoundFieldWidth + 64);
      if (events[i] == SoundEvent::Shot) {
        ++shots;
        EXPECT_EQ(xs[i], rig.form.engine()->jiki()->SoundX()) << "pass " << pass;
      }
      if (events[i] == SoundEvent::EnemyHit || events[i] == SoundEvent::EnemyDestroyed) ++hits;
      if (events[i] == SoundEvent::Stage) {
        EXPECT_EQ(xs[i], stg::kSoundCentreX);
      }
    }
  }
  EXPECT_GT(shots, 100);
  EXPECT_GT(hits, 10);
}

// With the music off, each pass that starts an effect is heard in that pass.
TEST(SoundBoard, EventsAreHeardInTheirPass) {
  umain::AudioSettings s = Loud();
  s.music = false;
  Rig rig(s);
  rig.Pass();
  EXPECT_LT(Db(rig.level.peak), -60) << "the title without music is silent";
  ASSERT_NO_FATAL_FAILURE(rig.Start());
  EXPECT_GT(Db(rig.level.rms), -40) << "game_start";
  int shots = 0, destroyed = 0;
  for (int pass = 0; pass < 1500; ++pass) {
    const PassResult r = rig.Fly(pass);
    if (Has(r, SoundEvent::Shot)) {
      ++shots;
      EXPECT_GT(Db(rig.level.rms), -45) << "a shot at pass " << pass;
    }
    if (Has(r, SoundEvent::EnemyDestroyed)) {
      ++destroyed;
      EXPECT_GT(Db(rig.level.rms), -36) << "a destruction at pass " << pass;
    }
  }
  EXPECT_GT(shots, 100);
  EXPECT_GT(destroyed, 5);
}

TEST(SoundBoard, MutedIsSilent) {
  Rig rig(Loud(), /*mute=*/true);
  EXPECT_FALSE(rig.board.MusicOn());
  EXPECT_FALSE(rig.board.EffectsOn());
  double peak = 0;
  ASSERT_NO_FATAL_FAILURE(rig.Start());
  for (int pass = 0; pass < 1000; ++pass) {
    rig.Fly(pass);
    peak = std::max(peak, rig.level.peak);
  }
  EXPECT_LT(Db(peak), -60);
  // M brings the music back, N the effects.
  rig.board.ToggleMusic();
  rig.Fly(1000);
  rig.Fly(1001);
  EXPECT_GT(Db(rig.level.rms), -40);
  EXPECT_EQ(rig.board.Audio().VoicesInUse(), 0);
  rig.board.ToggleEffects();
  for (int pass = 1002; pass < 1010; ++pass) rig.Fly(pass);
  EXPECT_GT(rig.board.Audio().VoicesInUse(), 0);
}

TEST(SoundBoard, TheSameRunGivesTheSameBytes) {
  auto run = [] {
    Rig rig;
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 20; ++i) h = Fnv(h, (rig.Pass(), rig.mix));
    rig.Start();
    if (::testing::Test::HasFatalFailure()) return h;  // the failure is already the test's
    for (int pass = 0; pass < 1500; ++pass) h = Fnv(h, (rig.Fly(pass), rig.mix));
    return h;
  };
  EXPECT_EQ(run(), run());
}

TEST(SoundBoard, PauseDimsTheMusicAndStopsTheEffects) {
  Rig rig;
  ASSERT_NO_FATAL_FAILURE(rig.Start());
  int pass = 0;
  // The music's level over `n` passes, summed.
  auto music = [&](int n, bool paused) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      if (paused) rig.Pass();
      else rig.Fly(pass++);
      sum += rig.level.rms;
    }
    return sum;
  };
  while (pass < 300) rig.Fly(pass++);
  // The music alone before the pause, then the effects back on.
  rig.board.ToggleEffects();
  const double before = music(25, false);
  rig.board.ToggleEffects();
  for (int i = 0; i < 3; ++i) rig.Fly(pass++);
  const int track = rig.board.Audio().MusicTrack();
  ASSERT_GT(rig.board.Audio().VoicesInUse(), 0);

  ASSERT_TRUE(rig.Pass(Keys({Action::Pause})).pausedNow);
  EXPECT_EQ(rig.board.Audio().VoicesInUse(), 0) << "the effects stop at once";
  rig.Pass();
  const double paused = music(25, true);
  EXPECT_EQ(rig.board.Audio().VoicesInUse(), 0);
  EXPECT_EQ(rig.board.Audio().MusicTrack(), track) << "the same music goes on, dimmed";
  EXPECT_LT(Db(paused / before), -7.0);
  EXPECT_GT(Db(paused / before), -15.0) << "dimmed, not gone";

  ASSERT_TRUE(rig.Pass(Keys({Action::Pause})).resumed);
  rig.board.ToggleEffects();
  const double after = music(25, false);
  EXPECT_GT(Db(after / paused), 7.0) << "resuming restores the music";
}

TEST(SoundBoard, GameOverFadesThePlayMusicUnderTheJingleThenTheTitleReturns) {
  for (const bool effects : {false, true}) {
    SCOPED_TRACE(effects ? "effects on" : "effects off");
    umain::AudioSettings s = Loud();
    s.effects = effects;
    Rig rig(s);
    rig.Pass();
    EXPECT_EQ(rig.board.Audio().MusicTrack(), rig.board.TitleTrack());
    ASSERT_NO_FATAL_FAILURE(rig.Start());
    for (int pass = 0; pass < 100; ++pass) rig.Fly(pass);
    ASSERT_EQ(rig.board.Audio().MusicTrack(), rig.board.StageTrack(1));
    rig.form.engine()->jiki()->setDead(1);
    rig.form.engine()->jiki()->setDeadFrame(200);
    ASSERT_TRUE(rig.Pass().gameOver);
    std::vector<double> rms;  // per pass after the game's end
    for (int i = 0; i < 200; ++i) {
      rig.Pass();
      rms.push_back(rig.level.rms);
      if (i == 120) {
        EXPECT_EQ(rig.board.Audio().MusicTrack(), -1) << "the play music has stopped";
      }
    }
    auto avg = [&](int from, int to) {
      double sum = 0;
      for (int i = from; i < to; ++i) sum += rms[static_cast<std::size_t>(i)];
      return sum / (to - from);
    };
    if (!effects) {
      EXPECT_LT(avg(60, 70), 0.6 * avg(0, 10)) << "fading";
      EXPECT_LT(Db(avg(100, 140)), -60) << "faded out";
    } else {
      EXPECT_GT(Db(avg(100, 110)), -40) << "the game_over jingle outlasts the fade";
    }
    EXPECT_EQ(rig.board.Audio().MusicTrack(), rig.board.TitleTrack()) << "the title music is back";
    EXPECT_GT(Db(avg(170, 200)), -30);
  }
}

// A game started while the last one's jingle still sounds cuts it short:
// the fanfare plays alone.
TEST(SoundBoard, ANewGameCutsTheLastJingleShort) {
  Rig rig;
  ASSERT_NO_FATAL_FAILURE(rig.Start());
  for (int pass = 0; pass < 20; ++pass) rig.Fly(pass);
  rig.form.engine()->jiki()->setDead(1);
  rig.form.engine()->jiki()->setDeadFrame(200);
  ASSERT_TRUE(rig.Pass().gameOver);
  const int jingle = rig.board.EffectOf(SoundEvent::GameOver);
  rig.Pass();
  ASSERT_EQ(rig.board.Audio().Voices(jingle), 1);
  rig.Pass();  // the title lets go of the keys first
  ASSERT_NO_FATAL_FAILURE(rig.Start());
  EXPECT_EQ(rig.board.Audio().Voices(jingle), 0);
  EXPECT_EQ(rig.board.Audio().Voices(rig.board.EffectOf(SoundEvent::GameStart)), 1);
}

TEST(SoundBoard, QuittingFromThePauseGoesBackToTheTitleMusic) {
  Rig rig;
  ASSERT_NO_FATAL_FAILURE(rig.Start());
  for (int pass = 0; pass < 50; ++pass) rig.Fly(pass);
  ASSERT_TRUE(rig.Pass(Keys({Action::Pause})).pausedNow);
  ASSERT_TRUE(rig.Pass(Keys({Action::QuitToTitle})).quit);
  EXPECT_EQ(rig.board.Audio().MusicTrack(), rig.board.TitleTrack());
  rig.Pass();
  EXPECT_GT(Db(rig.level.rms), -30) << "not dimmed";
}

// ------------------------------------------------------------ no device

TEST(AudioDevice, NoDeviceGivesOneWarningAndASilentObjectThatPlaysAlong) {
  std::string warning;
  plat::DeviceOptions o;
  o.name = "skylance-no-such-device";
  TAudio a = TAudio::OpenDevice(o, &warning);
  EXPECT_TRUE(a.Silent());
  EXPECT_NE(warning.find("no sound"), std::string::npos) << warning;
  EXPECT_NE(warning.find("skylance-no-such-device"), std::string::npos) << warning;
  EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
  EXPECT_EQ(a.BufferFrames(), 0);

  umain::TSoundBoard board(std::move(a), umain::AudioSettings{});
  umain::TShell formShell(0, {});
  formShell.Start();
  umain::TForm1& form = formShell.Form();
  std::int64_t now = 0;
  for (int pass = 0; pass < 30; ++pass) {
    const PassResult r = formShell.Pass(now += 20, pass == 3 ? Keys({Action::Fire}) : InputSnapshot{});
    EXPECT_EQ(board.AfterPass(r, formShell), std::nullopt);
    const std::span<const std::int16_t> mix = board.RenderPass();
    EXPECT_EQ(mix.size(), static_cast<std::size_t>(2 * kPassFrames));
    EXPECT_TRUE(std::all_of(mix.begin(), mix.end(), [](std::int16_t v) { return v == 0; }));
  }
  EXPECT_NE(form.engine(), nullptr);
  board.ToggleMusic();
  board.ToggleEffects();
  board.Audio().Play(0);
  board.Audio().FadeOutMusic(100);
  EXPECT_EQ(board.Audio().VoicesInUse(), 0);
  EXPECT_EQ(board.Audio().MusicTrack(), -1);
}

// OpenAL is loaded when sound first opens; a machine without it (or with
// something else under its name) gets one warning and a silent game, as
// with no device.
TEST(AudioDevice, NoOpenAlGivesOneWarningAndASilentGame) {
  struct Case {
    const char* library;
    const char* says;  // in the warning
  };
  const Case cases[] = {
      {"libskylance-no-such-openal.so.1", "no sound: cannot load OpenAL (libskylance-no-such-openal.so.1"},
      {"libm.so.6", "no sound: cannot use OpenAL: libm.so.6 has no alcOpenDevice"},
  };
  for (const Case& c : cases) {
    plat::DeviceOptions o;
    o.library = c.library;
    std::string deviceWarning, loopbackWarning;
    TAudio device = TAudio::OpenDevice(o, &deviceWarning);
    TAudio loopback = TAudio::OpenLoopback(&loopbackWarning, TAudio::kDefaultVoices, c.library);
    for (const std::string* w : {&deviceWarning, &loopbackWarning}) {
      EXPECT_EQ(w->rfind(c.says, 0), 0u) << *w;
      EXPECT_EQ(w->find('\n'), std::string::npos) << *w;
    }
    EXPECT_TRUE(device.Silent());
    EXPECT_TRUE(loopback.Silent());

    umain::TSoundBoard board(std::move(device), umain::AudioSettings{});
    umain::TShell shell(0, {});
    shell.Start();
    std::int64_t now = 0;
    for (int pass = 0; pass < 10; ++pass) {
      const PassResult r = shell.Pass(now += 20, pass == 3 ? Keys({Action::Fire}) : InputSnapshot{});
      EXPECT_EQ(board.AfterPass(r, shell), std::nullopt);
      const std::span<const std::int16_t> mix = board.RenderPass();
      EXPECT_TRUE(std::all_of(mix.begin(), mix.end(), [](std::int16_t v) { return v == 0; }));
    }
    EXPECT_NE(shell.Form().engine(), nullptr) << "the game goes on";
  }
  // The real one still loads after them.
  std::string warning;
  EXPECT_FALSE(TAudio::OpenLoopback(&warning).Silent()) << warning;
}

// The system's default output: a machine with sound opens it with a small
// buffer, one without says so in one line.
TEST(AudioDevice, TheDefaultDeviceOpensOrSaysWhyNot) {
  std::string warning;
  TAudio a = TAudio::OpenDevice({}, &warning);
  if (a.Silent()) {
    EXPECT_EQ(warning, "no sound: cannot open the default sound device");
  } else {
    EXPECT_EQ(warning, "");
    EXPECT_GT(a.BufferFrames(), 0);
    EXPECT_GT(a.LatencyMs(), 0);
    EXPECT_FALSE(a.IsLoopback());
  }
}

// A sound card rests its mixing while nothing can be heard, and takes it up
// again before anything is: a muted title rests, music turned on wakes it,
// music at volume 0 rests it again, an effect wakes it until it has played
// out, and an effect at volume 0 is not played at all. OpenAL's null output
// stands in for the card: it mixes in real time as one does. It is chosen
// when OpenAL starts, so only where this test is the first in its process
// to use OpenAL (as CTest runs it).
TEST(AudioDevice, TheDeviceRestsWhileNothingCanBeHeard) {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  std::string warning;
  TAudio a = TAudio::OpenDevice({}, &warning);
  ::unsetenv("ALSOFT_DRIVERS");
  if (a.Silent() || !a.CanRest()) GTEST_SKIP() << "no OpenAL null output that can pause here: " << warning;

  umain::TSoundBoard board(std::move(a), umain::AudioSettings{}, /*mute=*/true);
  const plat::TAudio& audio = board.Audio();
  umain::TShell shell(0, {});
  shell.Start();
  std::int64_t now = 0;
  auto pass = [&] { EXPECT_EQ(board.AfterPass(shell.Pass(now += 20, {}), shell), std::nullopt); };
  pass();
  EXPECT_TRUE(audio.Resting()) << "a muted title";
  board.ToggleMusic();
  EXPECT_FALSE(audio.Resting()) << "the title music on";
  pass();
  EXPECT_FALSE(audio.Resting()) << "the title music plays";
  umain::AudioSettings volumes;
  volumes.musicVolume = 0;
  volumes.effectsVolume = 0;
  board.SetVolumes(volumes);
  pass();
  EXPECT_TRUE(audio.Resting()) << "the music at volume 0";
  board.ToggleEffects();
  board.Audio().Play(board.EffectOf(SoundEvent::PowerUp));
  pass();
  EXPECT_TRUE(audio.Resting()) << "an effect at volume 0";
  EXPECT_EQ(audio.VoicesInUse(), 0);

  volumes.effectsVolume = 50;
  board.SetVolumes(volumes);  // plays the power-up at the new volume
  EXPECT_FALSE(audio.Resting()) << "an effect heard";
  EXPECT_EQ(audio.VoicesInUse(), 1);
  // The card plays it out in its own time; then there is nothing to hear.
  for (int i = 0; i < 250 && !audio.Resting(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pass();
  }
  EXPECT_TRUE(audio.Resting()) << "the effect played out";
  volumes.musicVolume = 70;
  board.SetVolumes(volumes);
  EXPECT_FALSE(audio.Resting()) << "the music turned up";
}

// ------------------------------------------------------------ WAV recorder

class WavRecorder : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "skylance_audio_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(WavRecorder, WritesAFileThatReadsBack) {
  const std::string path = (dir / "run.wav").string();
  umain::TWavRecorder rec;
  std::string err;
  ASSERT_TRUE(rec.Open(path, &err)) << err;
  std::vector<std::int16_t> a(2 * kPassFrames), b(2 * kPassFrames);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<std::int16_t>(i * 37);
    b[i] = static_cast<std::int16_t>(-static_cast<int>(i));
  }
  rec.Append(a);
  rec.Append(b);
  ASSERT_EQ(rec.Close(), std::nullopt);
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 44u + 4u * 2 * kPassFrames);
  const plat::WavPcm pcm = plat::ParseWav(bytes, path);
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.rate, 44100);
  std::vector<std::int16_t> both = a;
  both.insert(both.end(), b.begin(), b.end());
  EXPECT_EQ(pcm.samples, both);
}

TEST_F(WavRecorder, ErrorsNameTheFileAndTheReason) {
  umain::TWavRecorder rec;
  std::string err;
  const std::string missing = (dir / "no" / "run.wav").string();
  EXPECT_FALSE(rec.Open(missing, &err));
  EXPECT_EQ(err, "cannot write " + missing + ": No such file or directory");
  rec.Append(std::vector<std::int16_t>(8));
  EXPECT_EQ(rec.Close(), std::nullopt) << "nothing was open";

  // A full disk shows when the buffered samples reach it.
  ASSERT_TRUE(rec.Open("/dev/full", &err)) << err;
  for (int i = 0; i < 100; ++i) rec.Append(std::vector<std::int16_t>(2 * kPassFrames, 1));
  const std::optional<std::string> closed = rec.Close();
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(*closed, "cannot write /dev/full: No space left on device");
}

}  // namespace

namespace {

// A new game's two fanfares take turns: the stage's starts only once the
// game-start one has ended, never over it, and it does start.
TEST(SoundBoard, TheStageFanfareWaitsForTheGameStartOne) {
  Rig rig;
  rig.Pass();
  ASSERT_NO_FATAL_FAILURE(rig.Start());
  const int start = rig.board.EffectOf(SoundEvent::GameStart), stage = rig.board.EffectOf(SoundEvent::Stage);
  bool stageReported = false, stageHeard = false;
  for (int pass = 0; pass < 250 && !stageHeard; ++pass) {
    const PassResult r = rig.Pass();
    stageReported = stageReported || Has(r, SoundEvent::Stage);
    const bool both = rig.board.Audio().Voices(start) > 0 && rig.board.Audio().Voices(stage) > 0;
    EXPECT_FALSE(both) << "both fanfares at pass " << pass;
    stageHeard = rig.board.Audio().Voices(stage) > 0;
  }
  EXPECT_TRUE(stageReported);
  EXPECT_TRUE(stageHeard) << "the stage fanfare never came";
}

}  // namespace
