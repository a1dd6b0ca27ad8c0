#pragma once
// The PNG pictures carried inside the program, by file name without ".png".
#include <cstdint>
#include <span>
#include <string_view>

namespace plat {

// The bytes of an embedded picture; empty when there is none of that name.
std::span<const std::uint8_t> EmbeddedAsset(std::string_view name);

}  // namespace plat
