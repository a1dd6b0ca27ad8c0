// skylance_artgen OUTDIR CONTACT_SHEET.png [PREVIEW_DIR]
//
// Draws every picture of the game into OUTDIR and the desktop icons into
// OUTDIR/icons, reads each PNG back, checks it and lays the pictures out on a
// contact sheet. With PREVIEW_DIR it also writes
// close-ups and an in-play scene for judging the art. Exits non-zero if any
// picture cannot be written or fails its checks.
#include "art.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace artgen {

const std::vector<Artwork>& catalogue() {
  static const std::vector<Artwork> pictures = {
      {"img_title.png", 640, 640, Coverage::Opaque, false, draw_title},
      {"im_back.png", 640, 1280, Coverage::Opaque, true, draw_backdrop},
      {"im_cloud.png", 640, 1280, Coverage::Veil, true, draw_clouds},
      {"baku1.png", kBlastCell * kBlastColumns, kBlastCell * 2, Coverage::SpriteSheet, false,
       draw_explosion},
      {"jiki2.png", 64, 64, Coverage::Sprite, false, draw_player},
      {"item_1.png", 64, 64, Coverage::Sprite, false, draw_enemy_fighter},
      {"teki2.png", 64, 64, Coverage::Sprite, false, draw_enemy_diamond},
      {"teki3.png", 64, 64, Coverage::Sprite, false, draw_enemy_beetle},
      {"teki4.png", 64, 64, Coverage::Sprite, false, draw_enemy_wing},
      {"teki5.png", 96, 128, Coverage::Sprite, false, draw_boss},
      {"pow.png", 64, 32, Coverage::Sprite, false, draw_powerup},
      {"tama_red2.png", 16, 17, Coverage::Sprite, false, draw_twin_crystals},
      {"tama_2hon_blue_ue.png", 16, 16, Coverage::Sprite, false, draw_blue_drops},
      {"tama2hon.png", 16, 16, Coverage::Sprite, false, draw_red_bars},
      {"tama_1hon_red.png", 16, 16, Coverage::Sprite, false, draw_fireball_shot},
      {"tama_2hon_red.png", 16, 16, Coverage::Sprite, false, draw_twin_fireballs},
      {"bullet.png", 16, 16, Coverage::Sprite, false, draw_energy_orb},
  };
  return pictures;
}

const Loaded* find_picture(const std::vector<Loaded>& pictures, const std::string& file) {
  for (const Loaded& p : pictures) {
    if (file == p.art->file) return &p;
  }
  return nullptr;
}

}  // namespace artgen

int main(int argc, char** argv) {
  using namespace artgen;
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUTDIR CONTACT_SHEET.png [PREVIEW_DIR]\n", argv[0]);
    return 2;
  }
  const std::string out_dir = argv[1];
  bool ok = true;

  std::vector<Loaded> loaded;
  for (const Artwork& art : catalogue()) {
    const std::string path = out_dir + "/" + art.file;
    Surface picture = art.draw();
    if (cairo_surface_write_to_png(picture.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
      return 1;
    }
    // Everything after this point looks at the file as the game will see it.
    Surface back(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(back.get()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "artgen: cannot read back %s\n", path.c_str());
      return 1;
    }
    loaded.push_back({&art, std::move(back)});
  }

  // The desktop icons, in a folder of their own: the game does not embed them.
  const std::string icon_dir = out_dir + "/icons";
  std::error_code made;
  std::filesystem::create_directories(icon_dir, made);
  std::vector<Surface> icons;
  for (int size : icon_sizes()) {
    const std::string path = icon_dir + "/skylance-" + std::to_string(size) + ".png";
    Surface icon = draw_icon(size);
    if (cairo_surface_write_to_png(icon.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
      return 1;
    }
    Surface back(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(back.get()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "artgen: cannot read back %s\n", path.c_str());
      return 1;
    }
    for (const std::string& problem : check_icon(back.get(), size)) {
      std::fprintf(stderr, "artgen: check failed: %s: %s\n", path.c_str(), problem.c_str());
      ok = false;
    }
    icons.push_back(std::move(back));
  }

  for (const std::string& problem : check_pictures(loaded)) {
    std::fprintf(stderr, "artgen: check failed: %s\n", problem.c_str());
    ok = false;
  }
  if (!write_contact_sheet(loaded, argv[2])) {
    std::fprintf(stderr, "artgen: cannot write contact sheet %s\n", argv[2]);
    ok = false;
  }
  if (argc == 4 && !(write_previews(loaded, argv[3]) && write_icon_preview(icons, argv[3]))) {
    std::fprintf(stderr, "artgen: cannot write previews into %s\n", argv[3]);
    ok = false;
  }
  return ok ? 0 : 1;
}
