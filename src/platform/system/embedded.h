#pragma once
// The files carried inside the program, by file name without its extension:
// the PNG pictures and the sounds (WAV effects, Ogg Vorbis music). Two files
// of one name would not build.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The bytes of an embedded file, or of one added since; empty when there is
// none of that name.
std::span<const std::uint8_t> EmbeddedAsset(std::string_view name);

// A file that reaches the program after it starts (a web page fetches its
// sounds beside the program): from now on EmbeddedAsset finds it under
// `name`. An asset is never replaced or removed, so the bytes EmbeddedAsset
// handed out stay valid; a second file of a name already there is dropped.
// Thread-safe.
void AddAsset(std::string name, std::vector<std::uint8_t> bytes);
// The added file of that name; empty when there is none.
std::span<const std::uint8_t> AddedAsset(std::string_view name);

}  // namespace plat
