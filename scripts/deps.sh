#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test Velkor.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
PKGS=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-image-formats-plugins libgl-dev
  libssh-dev libvterm-dev qtkeychain-qt6-dev libarchive-dev librlottie-dev qcoro-qt6-dev libssl-dev
  # fonts: the CJK family behind "Alibaba", terminal fallbacks, emoji
  fonts-noto-cjk fonts-noto-color-emoji fonts-liberation fonts-dejavu-core
  # runtime peers used by the tests and benchmarks
  openssh-server openssh-client gnome-keyring libsecret-tools dbus dbus-x11 lrzsz
  xvfb xauth imagemagick iputils-ping python3 procps psmisc
  # full-screen programs for looking at the terminal display by hand
  htop vim
)
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${PKGS[@]}"
