#pragma once
// The files carried inside the program, by file name without its extension:
// the PNG pictures and the sounds (WAV effects, Ogg Vorbis music). Two files
// of one name would not build.
#include <cstdint>
#include <span>
#include <string_view>

namespace plat {

// The bytes of an embedded file; empty when there is none of that name.
std::span<const std::uint8_t> EmbeddedAsset(std::string_view name);

}  // namespace plat
