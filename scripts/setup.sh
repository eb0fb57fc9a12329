#!/usr/bin/env bash
# Installs every Debian package that building, testing and running KESTRO needs.
# Safe to run more than once: packages already present are not fetched again.
# Runs without standard input (CI) and as root; as another user it uses sudo.
set -euo pipefail

PACKAGES=(
  cmake ninja-build pkg-config g++
  libgmp-dev libmpfr-dev libpcre2-dev libicu-dev
  # dense linear algebra: the Schur forms of the Riccati solves
  libeigen3-dev
  # exact linear algebra: ranks, determinants, solves and characteristic polynomials of fraction matrices
  libflint-dev
  libgtest-dev libgmock-dev googletest
  # the SVG renderer and the figure tests: XML parser, SVG library, font set-up, text layout
  librsvg2-dev libcairo2-dev libxml2-dev libfontconfig-dev libpango1.0-dev
  # the fonts compiled into the program
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-noto-mono
  clang libclang-rt-14-dev clang-format
  # the include check of the module layers (scripts/check_layers.py)
  python3
  # the window: the immediate-mode GUI toolkit, windows and GPU contexts
  libimgui-dev libglfw3-dev libxrandr-dev libgl-dev libegl-dev libgles-dev libx11-dev libpng-dev
  # the Vulkan renderer: its headers, the shader compiler and the software driver that draws under Xvfb
  libvulkan-dev glslang-tools mesa-vulkan-drivers
  # headless window runs and tests: one virtual X server, software rendering
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  # recordings: the video encoder and muxer, and the text-to-speech program the tests speak with
  ffmpeg espeak-ng
  # scripts/gen_descriptor.py, which the generated-files check runs (standard library only)
  python3
  # the English word list the question reader's spelling correction consults
  wamerican
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=(sudo); else
    echo "setup: run as root (or install sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update </dev/null
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
