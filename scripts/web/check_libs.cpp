// Exercises each library of the browser build's prefix the way the game will,
// under node: Cairo drawing (fills, dashed and plain strokes of curves, whose
// callbacks WebAssembly checks by signature), FreeType and HarfBuzz shaping a
// title with a font from memory, Cairo showing those glyphs, a PNG written to
// and read back from memory, Ogg Vorbis encoded and decoded in memory, zlib,
// and SDL's timer. Prints one line per library; exits non-zero on any failure.
#include <SDL.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <ogg/ogg.h>
#include <pixman.h>
#include <png.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Main runs six checks in a row, and each builds its own data, exercises its library and hands its
// verdicts to Report, which prints a line and adds any failure to this count. A failed check does
// not stop the ones after it, so one run shows the state of the whole prefix. The count is the
// only state the checks share, and main turns it into the closing line and the exit status. The
// PNG and Vorbis checks make a round trip through memory, reading back what they wrote through a
// Reader.
int failures = 0;

void Report(const char* lib, bool ok, const std::string& what) {
  std::printf("%-9s %s  %s\n", lib, ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// Gives the pixel as one native 32-bit word with alpha in the top byte, so opaque red reads
// 0xffff0000 on either byte order. The flush makes pending drawing visible in memory first.
// Nothing checks x and y, which must lie inside the surface.
uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  uint32_t p;
  std::memcpy(&p, row + 4 * x, 4);
  return p;
}

// Counts the pixels whose alpha is not zero.
int Inked(cairo_surface_t* s) {
  int n = 0;
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (PixelAt(s, x, y) >> 24) ++n;
  return n;
}

void CheckCairo() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 8, 8, 16, 16);
  cairo_fill(cr);
  // The rectangle covers 8 to 24 on both axes, so (16, 16) is well inside it, away from blended
  // edges, and (40, 4) keeps the transparent zero of a new surface.
  const uint32_t red = PixelAt(s, 16, 16), outside = PixelAt(s, 40, 4);

  // Curves go through the spline decomposer's callbacks: filled, stroked and
  // dashed, with both the default and the trapezoid stroker.
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_move_to(cr, 30, 60);
  // Halfway along, this curve peaks at (45, 37.5), and the fill closes it along y = 60. The pixel
  // read later at (45, 52) is therefore solid blue.
  cairo_curve_to(cr, 30, 30, 60, 30, 60, 60);
  cairo_fill(cr);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 4, 40);
  cairo_curve_to(cr, 10, 30, 20, 50, 28, 40);
  cairo_stroke(cr);
  const double dash[] = {2, 2};
  // The dash stays set on the context, so the stroke made without antialiasing below is dashed
  // too.
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, 4, 50);
  cairo_curve_to(cr, 10, 40, 20, 60, 28, 50);
  cairo_stroke(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_move_to(cr, 4, 58);
  cairo_curve_to(cr, 10, 48, 20, 68, 28, 58);
  cairo_stroke(cr);
  // This last path is never painted; it stays current for the two in-fill questions. At x = 8 the
  // curve runs near y = 4.4 and the chord at y = 8, so (8, 6) is inside and (8, 2) outside.
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, 5, 0, 10, 5, 10, 10);
  // The curve bulges to the lower right of its chord; the fill lies between.
  const bool in = cairo_in_fill(cr, 8, 6) && !cairo_in_fill(cr, 8, 2);
  const uint32_t blue = PixelAt(s, 45, 52);
  // A Cairo context keeps its first error, so one look here covers all the drawing above. It has
  // to come before the context is destroyed.
  const cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);

  char what[200];
  std::snprintf(what, sizeof what, "%s (pixman %s): rectangle 0x%08x, curve 0x%08x, outside 0x%08x, in-fill %d",
                cairo_version_string(), pixman_version_string(), red, blue, outside, in);
  Report("cairo", st == CAIRO_STATUS_SUCCESS && red == 0xffff0000u && blue == 0xff0000ffu && outside == 0 && in, what);
}

void CheckText(const std::string& font_path) {
  std::ifstream in(font_path, std::ios::binary);
  // FreeType does not copy a memory font, so these bytes must outlive the face. The extra
  // parentheses keep the line from being parsed as a function declaration.
  const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FT_Library ft;
  FT_Face face;
  // A missing file leaves the vector empty and fails here like a broken font. The early return
  // then skips the HarfBuzz and cairo-ft lines, so this counts as one failure.
  if (font.empty() || FT_Init_FreeType(&ft) != 0 ||
      FT_New_Memory_Face(ft, font.data(), static_cast<FT_Long>(font.size()), 0, &face) != 0) {
    Report("freetype", false, "cannot load " + font_path);
    return;
  }
  // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel, so this asks for 24 pixels.
  // It must precede the HarfBuzz font, which takes its scale from the face when created.
  FT_Set_Char_Size(face, 0, 24 * 64, 72, 72);
  FT_Int major, minor, patch;
  FT_Library_Version(ft, &major, &minor, &patch);
  Report("freetype", face->num_glyphs > 100 && std::string(face->family_name) == "DejaVu Sans",
         std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + ": " +
             face->family_name + ", " + std::to_string(face->num_glyphs) + " glyphs, from memory");

  hb_font_t* font_hb = hb_ft_font_create_referenced(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, "Stage1", -1, 0, -1);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font_hb, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  std::vector<cairo_glyph_t> glyphs;
  // The pen starts 2 pixels in, on a baseline at 26 of the 32 rows. HarfBuzz offsets are in 64ths
  // and point up while Cairo's y points down, hence the division and the subtraction below.
  double x = 2;
  // "Stage1" must give one glyph for each of its six characters, and glyph 0, the missing-glyph
  // box, counts as not found.
  bool all_found = n == 6;
  for (unsigned i = 0; i < n; ++i) {
    all_found = all_found && info[i].codepoint != 0 && pos[i].x_advance > 0;
    glyphs.push_back({info[i].codepoint, x + pos[i].x_offset / 64.0, 26 - pos[i].y_offset / 64.0});
    x += pos[i].x_advance / 64.0;
  }
  char what[160];
  std::snprintf(what, sizeof what, "%s: \"Stage1\" shaped to %u glyphs, %.1f px wide", hb_version_string(), n, x - 2);
  // The limits apply to the pen's end, left margin included, while the printed width leaves the
  // margin out: 70 printed is 72 tested. Staying under 120 keeps the text within the 128-pixel
  // surface below.
  Report("harfbuzz", all_found && x > 40 && x < 120, what);

  // Cairo's FreeType backend draws the shaped glyphs.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 32);
  cairo_t* cr = cairo_create(s);
  cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(cr, cface);
  cairo_set_font_size(cr, 24);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  const int inked = Inked(s);
  const cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_font_face_destroy(cface);
  cairo_surface_destroy(s);
  // Both a blank surface and one more than half covered (2048 of 4096 pixels) fail.
  Report("cairo-ft", st == CAIRO_STATUS_SUCCESS && inked > 100 && inked < 128 * 32 / 2,
         "the glyphs ink " + std::to_string(inked) + " pixels");

  hb_buffer_destroy(buf);
  hb_font_destroy(font_hb);
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
}

// Cairo hands over the PNG in pieces, so each is added at the end. The closure must be a byte
// vector.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned length) {
  auto* out = static_cast<std::vector<unsigned char>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A read position in bytes owned elsewhere, which must outlive it. Both readers rely on `at` never
// passing the size, since the unsigned subtraction for what is left would wrap.
struct Reader {
  const std::vector<unsigned char>* data;
  size_t at;
};

// All or nothing: with 3 bytes left, a request for 4 is an error and the position stays put,
// because Cairo has no way to be told of a short read.
cairo_status_t Read(void* closure, unsigned char* data, unsigned length) {
  auto* r = static_cast<Reader*>(closure);
  if (r->data->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->data->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

void CheckPng() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 16);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_rectangle(cr, 4, 4, 8, 8);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<unsigned char> png;
  const cairo_status_t written = cairo_surface_write_to_png_stream(s, Append, &png);
  cairo_surface_destroy(s);
  Reader reader{&png, 0};
  cairo_surface_t* back = cairo_image_surface_create_from_png_stream(Read, &reader);
  // The order matters: the size is tested before the signature is compared, and the surface's
  // status before its pixels are read, since a failed surface has no pixel data.
  const bool ok = written == CAIRO_STATUS_SUCCESS && png.size() > 8 && std::memcmp(png.data(), "\x89PNG", 4) == 0 &&
                  cairo_surface_status(back) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(back) == 32 &&
                  PixelAt(back, 6, 6) == 0xff00ff00u && PixelAt(back, 20, 6) == 0;
  cairo_surface_destroy(back);
  Report("libpng", ok, std::string(png_get_libpng_ver(nullptr)) + ": " + std::to_string(png.size()) +
                           "-byte PNG written to memory and read back");
}

void CheckZlib() {
  const std::string text(1000, 'z');
  std::vector<Bytef> packed(compressBound(text.size()));
  // Goes in as the room available and comes back as the length used. compressBound covers the
  // worst case, so compress cannot run out of room.
  uLongf packed_size = packed.size();
  std::string out(text.size(), '\0');
  uLongf out_size = out.size();
  const bool ok = compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(text.data()), text.size()) ==
                      Z_OK &&
                  uncompress(reinterpret_cast<Bytef*>(out.data()), &out_size, packed.data(), packed_size) == Z_OK &&
                  out == text && packed_size < 100;
  Report("zlib", ok, std::string(zlibVersion()) + ": 1000 bytes to " + std::to_string(packed_size) + " and back");
}

// Encodes a quarter second of a 440 Hz tone to Ogg Vorbis in memory.
std::vector<unsigned char> EncodeTone(int rate, int frames) {
  std::vector<unsigned char> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Settings the encoder refuses give an empty result, which CheckVorbis reports as a failure.
  if (vorbis_encode_init_vbr(&vi, 1, rate, 0.3f) != 0) return out;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet header, comment, code;
  // A decoder needs these three header packets first and in this order. Flushing them before any
  // sound makes the audio start on a fresh page.
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  // A page only points into the stream's own memory, so its bytes are copied out before the next
  // call can reuse them.
  auto put = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&os, &og) != 0) put(og);
  float** buffer = vorbis_analysis_buffer(&vd, frames);
  for (int i = 0; i < frames; ++i) buffer[0][i] = 0.5f * std::sin(2 * 3.14159265f * 440 * static_cast<float>(i) / rate);
  vorbis_analysis_wrote(&vd, frames);
  // Zero frames marks the end of the sound; without it the encoder would keep waiting for more and
  // the last samples would be missing from the count.
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet op;
  // Blocks become packets and packets become pages, and each stage is drained before the next
  // block is taken. The final flush writes out the page left partly filled.
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
      ogg_stream_packetin(&os, &op);
      while (ogg_stream_pageout(&os, &og) != 0) put(og);
    }
  }
  while (ogg_stream_flush(&os, &og) != 0) put(og);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Works like fread: near the end it copies what is left, and a result of 0 tells the decoder the
// data is over.
size_t ReadMem(void* ptr, size_t size, size_t count, void* source) {
  auto* r = static_cast<Reader*>(source);
  const size_t n = std::min(size * count, r->data->size() - r->at);
  std::memcpy(ptr, r->data->data() + r->at, n);
  r->at += n;
  return size ? n / size : 0;
}

void CheckVorbis() {
  // The division drops the half, giving 5512 frames, and the decoder must return exactly that
  // many.
  const int rate = 22050, frames = rate / 4;
  const std::vector<unsigned char> ogg = EncodeTone(rate, frames);
  Reader reader{&ogg, 0};
  OggVorbis_File vf;
  // With no seek callback the stream is read once from front to back, and with no close callback
  // the bytes stay the caller's.
  const ov_callbacks callbacks{ReadMem, nullptr, nullptr, nullptr};
  if (ogg.empty() || ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) {
    Report("vorbis", false, "cannot encode or open the tone (" + std::to_string(ogg.size()) + " bytes)");
    return;
  }
  long total = 0;
  double energy = 0;
  char pcm[4096];
  int section;
  // Asks for little-endian signed 16-bit samples and gets a byte count, so in mono 4096 bytes are
  // 2048 samples. Zero ends the loop, and so does an error, which then shows as a short total.
  for (long got; (got = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &section)) > 0;) {
    for (long i = 0; i + 1 < got; i += 2) {
      int16_t v;
      std::memcpy(&v, pcm + i, 2);
      energy += static_cast<double>(v) * v;
    }
    total += got / 2;
  }
  const double rms = total ? std::sqrt(energy / static_cast<double>(total)) / 32768 : 0;
  // This points into the decoder's state, so it is read before ov_clear.
  const int channels = ov_info(&vf, -1)->channels;
  ov_clear(&vf);
  char what[160];
  std::snprintf(what, sizeof what, "%s: %zu-byte Ogg decoded to %ld samples, RMS %.2f", vorbis_version_string(),
                ogg.size(), total, rms);
  // A 0.5 sine has an RMS of 0.35; lossy coding keeps it near that.
  Report("vorbis", channels == 1 && total == frames && rms > 0.3 && rms < 0.4, what);
}

void CheckSdl() {
  const bool init = SDL_Init(SDL_INIT_TIMER) == 0;
  const Uint64 t0 = SDL_GetTicks64();
  SDL_Delay(20);
  const Uint64 t1 = SDL_GetTicks64();
  SDL_version v;
  SDL_GetVersion(&v);
  char what[160];
  // SDL's error text is copied here, before SDL_Quit. The clock only has to move during the 20 ms
  // delay, with no demand on how far.
  std::snprintf(what, sizeof what, "%d.%d.%d: SDL_Init(SDL_INIT_TIMER) %s, %s", v.major, v.minor, v.patch,
                init ? "succeeded" : SDL_GetError(), t1 > t0 ? "its clock runs" : "its clock stands still");
  SDL_Quit();
  Report("sdl2", init && t1 > t0, what);
}

}  // namespace

int main(int argc, char** argv) {
  CheckZlib();
  CheckPng();
  CheckCairo();
  CheckText(argc > 1 ? argv[1] : "/font.ttf");
  CheckVorbis();
  CheckSdl();
  std::printf("%s\n", failures ? "the prefix FAILED its check" : "the prefix passed its check");
  return failures ? 1 : 0;
}
