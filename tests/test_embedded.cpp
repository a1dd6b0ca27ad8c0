// The files built into the program, and those handed to it after it starts
// (a web page's sounds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/embedded.h"

namespace {

std::string Text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Embedded, AddedFilesAreFoundWithoutEverReplacingOrMovingOne) {
  EXPECT_TRUE(plat::EmbeddedAsset("added_one").empty());
  plat::AddAsset("added_one", {'a', 'b'});
  const std::span<const std::uint8_t> first = plat::EmbeddedAsset("added_one");
  EXPECT_EQ(Text(first), "ab");
  // A second file of that name is dropped; more files move nothing.
  plat::AddAsset("added_one", {'x'});
  for (int i = 0; i < 100; ++i) plat::AddAsset("added_" + std::to_string(i + 2), std::vector<std::uint8_t>(64, 1));
  EXPECT_EQ(plat::EmbeddedAsset("added_one").data(), first.data());
  EXPECT_EQ(Text(plat::EmbeddedAsset("added_one")), "ab");
  // What is built in stays what is found.
  const std::span<const std::uint8_t> built = plat::EmbeddedAsset("stages");
  ASSERT_FALSE(built.empty());
  plat::AddAsset("stages", {'n', 'o'});
  EXPECT_EQ(plat::EmbeddedAsset("stages").data(), built.data());
}

}  // namespace
