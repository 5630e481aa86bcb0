#!/usr/bin/env bash
# Shared by the two commands of the README: installs the Debian packages the build
# needs when they are missing, then configures and builds into build/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QUARVEL_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
    build-essential cmake pkg-config
    qtbase5-dev qtbase5-dev-tools
    qt3d5-dev libqt5charts5-dev xvfb xauth libgl1-mesa-dri
    qttools5-dev-tools qttools5-dev fonts-wqy-microhei qttranslations5-l10n
    lintian fakeroot
    nlohmann-json3-dev libeigen3-dev libceres-dev liblua5.4-dev libzip-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    binutils python3 python3-jsonschema file locales
    help2man
    clang-14 libclang-rt-14-dev
)

install_packages() {
    local missing=()
    for pkg in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    if [ ${#missing[@]} -ne 0 ]; then
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
            "${missing[@]}"
    fi
    # The tests run `pendant check` under a German number format (decimal comma).
    if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
        echo "Generating the locale de_DE.UTF-8"
        $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
}

# The normal build (build/, from which `cpack -G DEB` makes the packages) is compiled and linked
# with the flags Debian builds its packages with: dpkg-buildflags with every hardening feature
# (fortify, stack protector, relro, bindnow), unless DEB_BUILD_MAINT_OPTIONS says otherwise. As
# Debian's CMake helper does, CPPFLAGS go with CFLAGS and CXXFLAGS, and LDFLAGS into the linker
# flags of programs, libraries and modules. Given on every configure, so they follow
# dpkg-buildflags. The sanitizer builds (sanitize.sh, tsan.sh) configure without them:
# _FORTIFY_SOURCE's checked functions hide the calls the sanitizers intercept.
debian_build_flags() {
    local -x DEB_BUILD_MAINT_OPTIONS="hardening=+all${DEB_BUILD_MAINT_OPTIONS:+ $DEB_BUILD_MAINT_OPTIONS}"
    local cppflags cflags cxxflags ldflags
    cppflags="$(cd "$ROOT" && dpkg-buildflags --get CPPFLAGS)"
    cflags="$(cd "$ROOT" && dpkg-buildflags --get CFLAGS)"
    cxxflags="$(cd "$ROOT" && dpkg-buildflags --get CXXFLAGS)"
    ldflags="$(cd "$ROOT" && dpkg-buildflags --get LDFLAGS)"
    BUILD_FLAGS=("-DCMAKE_C_FLAGS=$cflags $cppflags" "-DCMAKE_CXX_FLAGS=$cxxflags $cppflags"
        "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags"
        "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags")
}

build() {
    debian_build_flags
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${BUILD_FLAGS[@]}"
    cmake --build "$BUILD_DIR" -j"$(nproc)"
}
