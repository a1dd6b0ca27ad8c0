// Ogg Vorbis through libvorbisenc, and back through libvorbisfile for the checks.
#include "sound.hpp"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace soundgen {
namespace {

constexpr int kStreamSerial = 0x534B594C;  // fixed, so that two runs write the same bytes
constexpr int kChunk = 1024;               // frames handed to the encoder at a time

// Drops the result of fclose, which is enough for an early return; write_ogg takes the file back
// out before its last close because there the result counts.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The encoder's state, torn down in the library's order whatever happens.
class Encoder {
 public:
  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    // Each flag is set only after its part is built, so a return after a failed
    // vorbis_analysis_init clears just the comment and the info. Clearing runs backwards through
    // the set-up, since block points to dsp and dsp to info.
    if (streaming) ogg_stream_clear(&stream);
    if (blocking) vorbis_block_clear(&block);
    if (analysing) vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  // A member-wise copy would still point into the old object and free the library's buffers a
  // second time.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  bool analysing = false, blocking = false, streaming = false;
};

bool put_page(std::FILE* f, const ogg_page& page) {
  return std::fwrite(page.header, 1, std::size_t(page.header_len), f) == std::size_t(page.header_len) &&
         std::fwrite(page.body, 1, std::size_t(page.body_len), f) == std::size_t(page.body_len);
}

}  // namespace

bool write_ogg(const std::string& path, const Stereo& x, const char* title, std::string& error) {
  Encoder e;
  if (vorbis_encode_init_vbr(&e.info, 2, kRate, kMusicQuality) != 0) {
    error = "the Vorbis encoder refuses these settings";
    return false;
  }
  vorbis_comment_add_tag(&e.comment, "TITLE", title);
  vorbis_comment_add_tag(&e.comment, "ARTIST", "Skylance");
  // The common loop tags, for players that honour them.
  vorbis_comment_add_tag(&e.comment, "LOOPSTART", "0");
  // Counted in frames, one sample per channel. The left channel's size stands for both, so right
  // must be at least as long.
  vorbis_comment_add_tag(&e.comment, "LOOPLENGTH", std::to_string(x.left.size()).c_str());
  if (vorbis_analysis_init(&e.dsp, &e.info) != 0) {
    error = "cannot start the Vorbis analysis";
    return false;
  }
  e.analysing = true;
  vorbis_block_init(&e.dsp, &e.block);
  e.blocking = true;
  ogg_stream_init(&e.stream, kStreamSerial);
  e.streaming = true;

  std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    error = "cannot open for writing";
    return false;
  }
  // Goes false at the first short write and stays so: the && then skips put_page, while the loops
  // still empty the stream.
  bool ok = true;
  {
    ogg_packet id, comments, books;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &id, &comments, &books);
    ogg_stream_packetin(&e.stream, &id);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &books);
    ogg_page page;
    // The headers get pages of their own, so audio starts on a fresh page.
    while (ogg_stream_flush(&e.stream, &page) != 0) ok = ok && put_page(f.get(), page);
  }

  // Takes every block the analysis has ready and stops when it needs more input. Packets come out
  // through the bitrate stage, and ogg_stream_pageout yields a page only once enough has gathered,
  // so a remainder waits for the flush at the end.
  auto drain = [&]() {
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
      vorbis_analysis(&e.block, nullptr);
      vorbis_bitrate_addblock(&e.block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
        ogg_stream_packetin(&e.stream, &packet);
        ogg_page page;
        while (ogg_stream_pageout(&e.stream, &page) != 0) ok = ok && put_page(f.get(), page);
      }
    }
  };

  const std::size_t frames = x.left.size();
  for (std::size_t at = 0; at < frames; at += kChunk) {
    // 2500 frames go in as 1024, 1024 and 452. It is at least 1 here, which matters because
    // vorbis_analysis_wrote takes 0 as the end of the stream.
    const int n = int(std::min<std::size_t>(kChunk, frames - at));
    float** buffer = vorbis_analysis_buffer(&e.dsp, n);
    for (int i = 0; i < n; ++i) {
      buffer[0][i] = x.left[at + std::size_t(i)];
      buffer[1][i] = x.right[at + std::size_t(i)];
    }
    vorbis_analysis_wrote(&e.dsp, n);
    drain();
  }
  // End of stream: the encoder marks the last packet with the exact sample
  // count, so a decoder stops on the loop's last sample.
  vorbis_analysis_wrote(&e.dsp, 0);
  drain();
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page) != 0) ok = ok && put_page(f.get(), page);
  // Buffered bytes may fail to reach the disk only now, so the close is checked too. The release
  // keeps FileClose from closing twice, and fclose stands first so that an earlier failure cannot
  // skip it.
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) error = "write failed";
  return ok;
}

bool read_ogg(const std::string& path, Stereo& x, int& rate, std::string& error) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  // Made only after a successful open, as ov_clear is not needed when ov_fopen fails.
  std::unique_ptr<OggVorbis_File, int (*)(OggVorbis_File*)> closer(&vf, ov_clear);
  const vorbis_info* info = ov_info(&vf, -1);
  if (!info || info->channels != 2) {
    error = "not a stereo stream";
    return false;
  }
  rate = int(info->rate);
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  x.left.clear();
  x.right.clear();
  // ov_pcm_total gives a negative number on failure, which would turn into a huge size in reserve.
  if (total > 0) {
    x.left.reserve(std::size_t(total));
    x.right.reserve(std::size_t(total));
  }
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == 0) break;
    if (n < 0) {
      error = "the stream is damaged";
      return false;
    }
    // pcm points at the library's own buffers, good only until the next read, so the samples are
    // copied out now.
    x.left.insert(x.left.end(), pcm[0], pcm[0] + n);
    x.right.insert(x.right.end(), pcm[1], pcm[1] + n);
  }
  // One frame too many or too few would break the loop's length. By now x and rate are filled, so
  // they count only when true is returned.
  if (total != ogg_int64_t(x.left.size())) {
    error = "the stream says " + std::to_string(total) + " samples but decodes " + std::to_string(x.left.size());
    return false;
  }
  return true;
}

}  // namespace soundgen
