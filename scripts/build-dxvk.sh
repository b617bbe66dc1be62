#!/usr/bin/env bash
# Builds the two 64-bit DLLs of DXVK that the program and its tests run on as their second
# Direct3D 11 (d3d11.dll and dxgi.dll), from DXVK's source at a pinned tag, with our patch
# (third_party/dxvk/refresh-rate-zero.patch), stripped by the linker, into third_party/dxvk/x64/.
# The DLLs are kept in the repository, so nobody needs this build (about 9 minutes on 2 cores)
# to run or test the program; the script is how they were made and how to make them again.
#
#   scripts/build-dxvk.sh                  clones the tag from DXVK's public repository
#   scripts/build-dxvk.sh --source PATH    takes the source from PATH instead: a git directory
#                                          (bare, or a clone's .git or work tree) that has the
#                                          tag, or a folder holding the tag's source
#   DXVK_SOURCE=PATH scripts/build-dxvk.sh the same
#   --out DIR                              where the two DLLs go (default third_party/dxvk/x64)
#   --no-deps                              skip the package check (apt-get)
#
# The build works in build/dxvk/ and starts afresh there each time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tag=v2.0
commit=8f8a93696d36adca8efeed4e16dc6b3deea27268
repository=https://github.com/doitsujin/dxvk.git

source_path=${DXVK_SOURCE:-}
out_dir=$root/third_party/dxvk/x64
install_deps=true
while (($#)); do
  case "$1" in
    --source) source_path=${2:?--source needs a path}; shift 2 ;;
    --source=*) source_path=${1#--source=}; shift ;;
    --out) out_dir=${2:?--out needs a folder}; shift 2 ;;
    --out=*) out_dir=${1#--out=}; shift ;;
    --no-deps) install_deps=false; shift ;;
    *) echo "usage: scripts/build-dxvk.sh [--source PATH] [--out DIR] [--no-deps]" >&2; exit 2 ;;
  esac
done

# DXVK's own build needs meson and glslang; the Vulkan and SPIR-V headers come from Debian's
# packages (see below); the posix-thread mingw-w64 compilers, because DXVK uses std::thread.
if $install_deps; then
  scripts/install-deps.sh meson glslang-tools libvulkan-dev spirv-headers git \
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
fi

work=$root/build/dxvk
src=$work/src
build=$work/build
rm -rf "$work"
mkdir -p "$src"

# The source, always as the tag's files without git metadata, so that DXVK's version string
# (git describe, with the project's version as the fallback) reads the same whatever the origin.
export_tag() {
  local git_dir=$1 found
  found=$(git --git-dir="$git_dir" rev-parse --verify --quiet "$tag^{commit}") || {
    echo "build-dxvk.sh: $git_dir has no tag $tag" >&2; exit 1; }
  if [[ "$found" != "$commit" ]]; then
    echo "build-dxvk.sh: tag $tag in $git_dir is commit $found, expected $commit" >&2
    exit 1
  fi
  git --git-dir="$git_dir" archive --format=tar "$tag" | tar -x -C "$src"
}
if [[ -z "$source_path" ]]; then
  git clone --quiet --bare --depth 1 --branch "$tag" "$repository" "$work/dxvk.git"
  export_tag "$work/dxvk.git"
elif git_dir=$(git -C "$source_path" rev-parse --absolute-git-dir 2>/dev/null) &&
  git --git-dir="$git_dir" rev-parse --verify --quiet "$tag^{commit}" >/dev/null; then
  export_tag "$git_dir"
elif [[ -f "$source_path/meson.build" ]]; then
  # A plain folder cannot prove its commit; at least it must be the pinned release.
  if ! grep -q "version : '$tag'" "$source_path/meson.build"; then
    echo "build-dxvk.sh: $source_path is not DXVK $tag (meson.build names another version)" >&2
    exit 1
  fi
  cp -a "$source_path/." "$src/"
  rm -rf "$src/.git"
else
  echo "build-dxvk.sh: $source_path is neither a git directory with tag $tag nor DXVK's source" >&2
  exit 1
fi

# The Vulkan and SPIR-V headers are git submodules of DXVK, empty in an archive: Debian's
# packages fill them (libvulkan-dev 1.3.239, which has the vk_video headers DXVK 2.0 includes).
mkdir -p "$src/include/vulkan/include" "$src/include/spirv/include"
cp -a /usr/include/vulkan /usr/include/vk_video "$src/include/vulkan/include/"
cp -a /usr/include/spirv "$src/include/spirv/include/"

patch -d "$src" -p1 --quiet <"$root/third_party/dxvk/refresh-rate-zero.patch"

# DXVK's build-win64.txt with the posix-thread compilers. The linker strips the DLLs (-s): strip
# itself would write the time of day into the PE header. No time stamp there and no build path
# in the code, so that the same toolchain makes the same bytes on another clone.
cat >"$work/cross-win64.txt" <<EOF
[binaries]
c = 'x86_64-w64-mingw32-gcc-posix'
cpp = 'x86_64-w64-mingw32-g++-posix'
ar = 'x86_64-w64-mingw32-ar'
strip = 'x86_64-w64-mingw32-strip'
windres = 'x86_64-w64-mingw32-windres'

[properties]
needs_exe_wrapper = true

[built-in options]
c_args = ['-ffile-prefix-map=$src=.']
cpp_args = ['-ffile-prefix-map=$src=.']
c_link_args = ['-s', '-Wl,--no-insert-timestamp']
cpp_link_args = ['-s', '-Wl,--no-insert-timestamp']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF

# Only what the program uses: Direct3D 9 and 10 are left out (d3d10 needs d3d10core.dll too).
# git describe would otherwise find this repository around the source folder.
export GIT_CEILING_DIRECTORIES=$work
meson setup --cross-file "$work/cross-win64.txt" --buildtype release \
  -Denable_d3d9=false -Denable_d3d10=false "$build" "$src" >"$work/meson-setup.log"
jobs=${DXVK_JOBS:-$(nproc)}
ninja -C "$build" -j "$jobs"

mkdir -p "$out_dir"
for dll in d3d11 dxgi; do
  built=$(find "$build/src" -name "$dll.dll" -print -quit)
  [[ -n "$built" ]] || { echo "build-dxvk.sh: ninja made no $dll.dll" >&2; exit 1; }
  cp "$built" "$out_dir/$dll.dll"
done
ls -l "$out_dir"/d3d11.dll "$out_dir"/dxgi.dll
sha256sum "$out_dir"/d3d11.dll "$out_dir"/dxgi.dll
