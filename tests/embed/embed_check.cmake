# Embeds a file whose folder's name holds quotes, a space and
# a dollar sign, builds the generated source with a small program, and checks
# that the program finds the file's bytes under its name.
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P embed_check.cmake
cmake_minimum_required(VERSION 3.25)
# Outside a project there are no sources to mark.
function(set_source_files_properties)
endfunction()
include(${SOURCE_DIR}/cmake/EmbedAssets.cmake)

set(dir "${WORK_DIR}/odd \"name\" $x")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/probe.txt" "embedded bytes\n")
skylance_embed_assets("${WORK_DIR}/embedded.cpp" "${dir}/probe.txt")
file(WRITE "${WORK_DIR}/main.cpp" [=[
#include <cstdio>
#include <string_view>
#include "platform/system/embedded.h"
int main() {
  const auto bytes = plat::EmbeddedAsset("probe");
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text != "embedded bytes\n") {
    std::printf("wrong bytes: %zu\n", bytes.size());
    return 1;
  }
  return 0;
}
]=])
execute_process(
  COMMAND ${CXX} -std=c++20 -I${SOURCE_DIR}/src "${WORK_DIR}/main.cpp" "${WORK_DIR}/embedded.cpp"
    "${SOURCE_DIR}/src/platform/system/embedded.cpp" -o "${WORK_DIR}/probe"
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the generated source did not build")
endif()
execute_process(COMMAND "${WORK_DIR}/probe" RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the embedded file did not read back")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
