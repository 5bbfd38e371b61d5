#!/usr/bin/env bash
# Gives a Wine prefix the window's fonts, as real Windows has them: "MS Sans
# Serif" as Windows' bitmap font (sserife.fon, which the system emboldens for
# bold text as Windows does) and "Tahoma" with its bold face, from Debian's
# fonts-wine, copied into the prefix's Fonts folder and registered there.
# Idempotent.
#   install_fonts.sh            (WINEPREFIX names the prefix; wineboot has run)
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
source_dir=${QUILLON_WINE_FONTS:-/usr/share/wine/fonts}
fonts_dir=$WINEPREFIX/drive_c/windows/Fonts
key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
mkdir -p "$fonts_dir"
entries=""
while read -r file name; do
  [ -f "$source_dir/$file" ] || { echo "install_fonts.sh: $source_dir/$file is missing (fonts-wine)" >&2; exit 1; }
  cmp -s "$source_dir/$file" "$fonts_dir/$file" || cp "$source_dir/$file" "$fonts_dir/$file"
  entries+="\"$name\"=\"$file\""$'\n'
done <<'LIST'
sserife.fon MS Sans Serif 8,10,12,14,18,24
tahoma.ttf Tahoma (TrueType)
tahomabd.ttf Tahoma Bold (TrueType)
LIST
# Each Wine program reads the Fonts folder when it starts; the registry names
# them as Windows does.
reg=$(mktemp "$WINEPREFIX/drive_c/fonts.XXXXXX.reg")
trap 'rm -f "$reg"' EXIT
printf 'REGEDIT4\n\n[%s]\n%s' "$key" "$entries" >"$reg"
WINEDEBUG=-all wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
