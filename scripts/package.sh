#!/usr/bin/env bash
# Builds the Debian package build/velmora_<version>_<arch>.deb with CPack and prints its path.
# Installs what is missing first, like run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the package's path goes to standard output; everything else to standard error.
exec 3>&1 1>&2

scripts/ensure-packages.sh

jobs=$(nproc)
# The package installs under /usr, with its settings in /etc/velmora.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build -j "$jobs" --target velmora velmora-decode velmora-antsim velmora-gateway \
    velmora_package_files

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
deb=build/velmora_${version}_$(dpkg --print-architecture).deb
rm -f "$deb"
(cd build && cpack -G DEB >/dev/null)
if [[ ! -f $deb ]]; then
    echo "package.sh: CPack did not write $deb" >&2
    exit 1
fi
echo "$deb" >&3
