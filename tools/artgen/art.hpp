// The pictures of Skylance, each drawn by one function at its exact size, and
// the tools that look at them afterwards (contact sheet, self-checks).
#pragma once

#include "paint.hpp"

#include <string>
#include <vector>

namespace artgen {

// How a picture uses its alpha channel; the self-checks hold each kind to it.
enum class Coverage {
  Opaque,       // alpha 255 everywhere (title, backdrop)
  Sprite,       // shape on a fully transparent ground
  SpriteSheet,  // a grid of sprite cells, none bleeding into its neighbour
  Veil,         // mostly transparent, soft (the cloud layer)
};

struct Artwork {
  const char* file;  // name under assets/
  int width, height;
  Coverage coverage;
  bool wraps_vertically;  // scrolls and wraps: row height-1 meets row 0
  Surface (*draw)();
};

// Every picture of the game, in the order the contact sheet shows them.
const std::vector<Artwork>& catalogue();

// The explosion sheet's cell grid.
inline constexpr int kBlastCell = 64;
inline constexpr int kBlastFrames = 20;
inline constexpr int kBlastColumns = 10;

// title.cpp
Surface draw_title();

// scenery.cpp
Surface draw_backdrop();
Surface draw_clouds();

// craft.cpp
Surface draw_player();
// The player's fighter in its 64 x 64 design units, through `cr`'s current
// transform, onto `s`. The silhouette rim is laid around everything already
// on `s`, so `s` should hold nothing else.
void paint_player(cairo_t* cr, cairo_surface_t* s);
Surface draw_enemy_fighter();
Surface draw_enemy_diamond();
Surface draw_enemy_beetle();
Surface draw_enemy_wing();
Surface draw_boss();

// effects.cpp
Surface draw_explosion();
Surface draw_twin_crystals();
Surface draw_blue_drops();
Surface draw_red_bars();
Surface draw_fireball_shot();
Surface draw_twin_fireballs();
Surface draw_energy_orb();
Surface draw_powerup();

// icon.cpp: the desktop icon, one square picture per size in icon_sizes().
const std::vector<int>& icon_sizes();
Surface draw_icon(int size);

// A picture as read back from its PNG file.
struct Loaded {
  const Artwork* art;
  Surface surface;
};

// sheet.cpp: the contact sheet, and optional close-up previews for the artist.
bool write_contact_sheet(const std::vector<Loaded>& pictures, const std::string& path);
bool write_previews(const std::vector<Loaded>& pictures, const std::string& dir);
bool write_icon_preview(const std::vector<Surface>& icons, const std::string& dir);

// checks.cpp: returns one line per problem found; empty when all is well.
std::vector<std::string> check_pictures(const std::vector<Loaded>& pictures);
// The same for one icon as read back: its size, clear corners, a solid tile.
std::vector<std::string> check_icon(cairo_surface_t* icon, int size);

// Finds a loaded picture by file name (nullptr if absent).
const Loaded* find_picture(const std::vector<Loaded>& pictures, const std::string& file);

}  // namespace artgen
