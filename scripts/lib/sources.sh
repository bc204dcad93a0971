# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by portable and compat: source files pinned by SHA-256, a line each
# "PACKAGE VERSION SUITE FILE SHA256" (doc/portable.md, "The sources").
# shellcheck source=mirror.sh
source "${project:?}/scripts/lib/mirror.sh"
debian_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

fail() { echo "${0##*/}: $*" >&2; exit 1; }

# sources_apt DIR MIRROR ARCH PINS [SUITE]: an apt in DIR for the pins' sources and
# SUITE's ARCH packages. A snapshot mirror serves Release files past their Valid-Until.
sources_apt() {
  local dir=$1 arch=$3 pins=$4
  sources_mirror=$2
  mkdir -p "$dir/lists/partial" "$dir/archives/partial"
  awk -v src="deb-src [signed-by=$debian_keyring] $sources_mirror" '!/^#/ && NF && $3 != "-" &&
    !seen[$3]++ { print src, $3, "main" }' "$pins" >"$dir/sources.list"
  [ -z "${5:-}" ] || echo "deb [arch=$arch signed-by=$debian_keyring] $sources_mirror $5 main" >>"$dir/sources.list"
  apt_options=(-o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o Dir::State::Lists="$dir/lists" -o Dir::Cache::Archives="$dir/archives"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Dir::State::status=/dev/null
    -o APT::Architecture="$arch" -o APT::Architectures="$arch" -o Debug::NoLocking=true
    -o APT::Sandbox::User="$(id -un)" -o Acquire::Check-Valid-Until=false -o quiet=1)
  apt-get "${apt_options[@]}" update >&2
}

# listed PACKAGE FILE: the SHA-256 and directory a signed index gives FILE, if any.
listed() {
  { apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null || true; } | awk -v file="$2" '
    /^Package: / { hash = "" } length($1) == 64 && $3 == file { hash = $1 }
    /^Directory: / && hash != "" { print hash, $2; exit }'
}

pinned() { echo "$1  $2" | sha256sum --check --quiet --strict >&2; }

# fetch_pinned PINS DIR: each pinned file, checked, into DIR, saying whence.
fetch_pinned() {
  local package version suite file sha256 index tree from signed
  mkdir -p "$2"
  while read -r package version suite file sha256; do
    [[ $package == \#* || -z $package ]] && continue
    index=$(listed "$package" "$file") tree=$project/packaging/upstream/$file from="already here"
    [ -z "$index" ] || [ "${index%% *}" = "$sha256" ] ||
      fail "the archive's signed index lists $file with SHA-256 ${index%% *}, not the pinned $sha256"
    if [ -f "$tree" ]; then
      pinned "$sha256" "$tree" || fail "$tree does not match its pinned SHA-256"
      cp "$tree" "$2/$file" && from="the tree's copy"
    elif [ -z "$index" ]; then
      fail "no signed index lists $file ($package $version, $suite), and packaging/upstream/ has no copy" \
        "(a clone of the project has it; the release tarball leaves it out)"
    elif ! pinned "$sha256" "$2/$file" 2>/dev/null; then
      # A download that fails is not a mismatch: only a file that arrived can be one.
      /usr/lib/apt/apt-helper "${apt_options[@]}" download-file "$sources_mirror${index#* }/$file" \
        "$2/$file" >&2 || fail "could not download $file (apt's message is above)"
      pinned "$sha256" "$2/$file" || { rm "$2/$file"; fail "the download of $file does not match its pin"; }
      from=downloaded
    fi
    signed=${index:+"a signed index lists it with that hash"}
    echo "$file: $from, SHA-256 as pinned; ${signed:-no signed index lists it}" >&2
  done <"$1"
}

# build_hidapi SOURCE BUILD PREFIX [CMAKE_OPTION…]: hidapi's libusb backend in PREFIX.
# hidapi 0.14.0 asks for CMake older than 3.5, which CMake 4 no longer offers
# unless the policy floor is raised; older CMake is told not to warn of it.
build_hidapi() {
  cmake -S "$1" -B "$2" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DCMAKE_POLICY_VERSION_MINIMUM=3.5 \
    -DCMAKE_INSTALL_PREFIX="$3" -DCMAKE_INSTALL_LIBDIR=lib "${@:4}" \
    -DHIDAPI_WITH_HIDRAW=OFF -DHIDAPI_WITH_LIBUSB=ON -DHIDAPI_BUILD_HIDTEST=OFF >&2
  cmake --build "$2" -j "$(nproc)" --target install >&2
}
