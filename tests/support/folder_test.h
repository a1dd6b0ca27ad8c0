#pragma once
// A test with a folder of its own under the system's temporary folder,
// named after the test and removed with it, and a way to put a file there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class FolderTest : public ::testing::Test {
 protected:
  // `kind` starts the folder's name: "skylance_KIND_PID_TEST".
  explicit FolderTest(std::string kind) : kind_(std::move(kind)) {}

  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("skylance_" + kind_ + "_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }

 private:
  std::string kind_;
};

}  // namespace testsupport
