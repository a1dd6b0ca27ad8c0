#!/bin/sh
# uninstall.sh BUILD_DIR
#
# Removes what `cmake --install BUILD_DIR` (and so `make install`) put in
# place, as listed in the manifest CMake wrote there, and then the folders
# that this leaves empty. Nothing else is touched: a file the player added
# beside them keeps its folder.
set -eu

manifest=${1:?usage: uninstall.sh BUILD_DIR}/install_manifest.txt
[ -f "$manifest" ] || { echo "uninstall: no $manifest: nothing was installed from this build" >&2; exit 1; }
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  if [ -e "$file" ] || [ -L "$file" ]; then rm -f -- "$file"; fi
  dir=$(dirname -- "$file")
  # Folders left empty, up to the first that still holds something.
  while [ "$dir" != / ] && rmdir -- "$dir" 2>/dev/null; do dir=$(dirname -- "$dir"); done
done <"$manifest"
echo "uninstall: removed what $manifest lists"
