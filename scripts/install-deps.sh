#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the test peers need.
# Idempotent: does nothing when everything is present; refreshes the package
# lists only when something is missing.
set -euo pipefail

packages=(
  # build
  g++ cmake make pkg-config
  # tests, benchmarks, sanitizers and fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev clang libclang-rt-14-dev
  # independent peers of the lh5 format and the archive tools
  jlha-utils default-jdk-headless lhasa libarchive-tools hyperfine time
  # the fastest DEFLATE decoder, a yardstick for the decoding benchmark (its
  # command-line tools for the whole process, its library in process)
  libdeflate-tools libdeflate-dev
  # the demo diskette: assembler, FAT tools, emulator
  nasm dosfstools mtools qemu-system-x86
  # independent readers of the bootable CD image
  xorriso genisoimage p7zip-full
  # the manuals: the PDF typesetter (munkres spares its font tools the whole of
  # SciPy), its fonts, qpdf to pack the PDF files; checking HTML and PDF files
  weasyprint python3-munkres fonts-liberation2 poppler-utils libxml2-utils qpdf
  # the wizard's window: Qt 6 Widgets, the free MS Sans Serif and Tahoma fonts
  qt6-base-dev qt6-qpa-plugins fonts-wine
  # driving the window in tests: virtual X server, input, window info, screenshots
  xvfb xdotool x11-utils imagemagick libx11-dev
  # diskette drives: discovery through udev, opening through UDisks2 on the
  # system bus; recorded devices and a stand-in service for the tests
  libudev-dev libsystemd-dev umockdev libumockdev-dev python3-dbusmock dbus
  # the Windows program: cross compilers (setup.exe takes the win32 thread
  # model, whose runtime imports only what Windows 98 has; the tests take the
  # posix one), mingw zlib and GoogleTest's source for its tests, Wine to run
  # it (32-bit Wine comes from the i386 architecture)
  g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 libz-mingw-w64-dev googletest wine wine32:i386
  # installed like Linux software: manual pages from scdoc, the icon's sizes
  # from its SVG, the Debian package (dpkg-shlibdeps); checking them: man,
  # the menu entry's and metainfo's validators, lintian, bash's completion
  # framework for the completion scripts, dex to start the menu entry
  scdoc librsvg2-bin dpkg-dev man-db desktop-file-utils appstream lintian dex bash-completion
)
if [ "$#" -gt 0 ]; then
  packages+=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# Packages of another architecture need that architecture known to dpkg.
for p in "${missing[@]}"; do
  case "$p" in
    *:*)
      arch=${p##*:}
      if [ "$arch" != "$(dpkg --print-architecture)" ] &&
         ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        $SUDO dpkg --add-architecture "$arch"
      fi
      ;;
  esac
done
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
