#!/usr/bin/env bash
# Regenerates all Trevano artwork in this directory from scratch.
# Needs ImageMagick 6 (convert/identify), python3 and libjpeg-turbo's cjpeg.
# Every picture is drawn from primitives here, so the output is ours and
# rebuilding it gives the same files again.
set -euo pipefail

cd "$(dirname "$0")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# PNG writers stamp the current time into the file; leave it out so repeated
# runs produce identical bytes.
PNGOPTS=(-strip -define png:exclude-chunks=date,time)

# Prefer a fixed TrueType file over a font name: names resolve differently
# from machine to machine, which would make the banner drift.
FONT=""
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
         "$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null || true)"; do
    if [ -n "$f" ] && [ -r "$f" ]; then FONT=$f; break; fi
done

# ---------------------------------------------------------------------------
# Application icon: a magnifier over a rising bar chart on a blue tile.
# The master is laid out on an 8 px grid so that the 32x32 box-filtered
# reduction lands exactly on pixel edges and stays sharp; the base line also
# sits on a 16 px line so it stays crisp at 48x48.
# ---------------------------------------------------------------------------
convert -size 256x256 xc:none \
    -fill '#1f5fbf' -stroke '#123a7a' -strokewidth 8 \
        -draw "roundrectangle 4,4 251,251 44,44" \
    -stroke none -fill '#2fc4a8' \
        -draw "rectangle 40,152 71,207" \
        -draw "rectangle 88,112 119,207" \
        -draw "rectangle 136,72 167,207" \
    -fill white -draw "rectangle 32,208 191,223" \
    -stroke '#f29a1f' -strokewidth 26 \
        -draw "stroke-linecap round line 184,152 218,186" \
    -stroke none -fill '#ffffff59' -draw "circle 136,104 136,48" \
    -stroke white -strokewidth 16 -fill none -draw "circle 136,104 136,48" \
    "$TMP/icon_master.png"

# Hard alpha plus an undithered 16-entry palette keeps every size inside the
# 16-colour budget and keeps edges clean.
icon_size() {   # $1 = edge length, $2 = resize filter, $3 = output
    convert "$TMP/icon_master.png" -filter "$2" -resize "$1x$1" \
        -channel A -threshold 50% +channel -dither None -colors 16 \
        "${PNGOPTS[@]}" "PNG32:$3"
}
icon_size 256 Lanczos trevano.png
icon_size 48  Triangle trevano_48.png
icon_size 32  Box     "$TMP/icon32.png"
convert "$TMP/icon32.png" -depth 8 "rgba:$TMP/icon32.rgba"

# At 16x16 any reduction of the master turns to mush, so that size is
# placed by hand, pixel by pixel, with the same palette.
cat > "$TMP/icon16.txt" <<'ART'
.DDDDDDDDDDDDDD.
DBBBBBBBBBBBBBBD
DBBBBBBBBBBBBBBD
DBBBBBBWWWBBBBBD
DBBBBBWLLLWBBBBD
DBBBBWLLttLWBBBD
DBBBBWLLttLWBBBD
DBBBBWLLttLWBBBD
DBBBBTWLttWBBBBD
DBBBBTTWWWBOBBBD
DBTTBTTBTTBoOBBD
DBTTBTTBTTBBoOBD
DBTTBTTBTTBBBoBD
DBWWWWWWWWWBBBBD
DBBBBBBBBBBBBBBD
.DDDDDDDDDDDDDD.
ART

python3 - "$TMP" <<'PY'
import sys

tmp = sys.argv[1]
# One character per pixel is plenty for 16 colours and keeps lines short.
CHARS = " .XoO+@#$%&*=-;:>,<1234567890"

def write_xpm(path, name, w, h, pixels):
    """pixels: row-major list of '#rrggbb' strings or None (transparent)."""
    palette = []
    for p in pixels:
        if p not in palette:
            palette.append(p)
    # Transparent first, then by first appearance: stable across runs.
    palette.sort(key=lambda p: (p is not None, pixels.index(p)))
    assert len(palette) <= 16, (path, len(palette))
    code = {p: CHARS[i] for i, p in enumerate(palette)}
    out = ["/* XPM */",
           "static const char *const %s[] = {" % name,
           "/* columns rows colors chars-per-pixel */",
           '"%d %d %d 1",' % (w, h, len(palette))]
    for p in palette:
        out.append('"%s c %s",' % (code[p], "None" if p is None else p))
    for y in range(h):
        row = "".join(code[pixels[y * w + x]] for x in range(w))
        out.append('"%s"%s' % (row, "," if y < h - 1 else ""))
    out.append("};")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")

# 32x32 from the rendered master.
raw = open(tmp + "/icon32.rgba", "rb").read()
px = []
for i in range(0, len(raw), 4):
    r, g, b, a = raw[i:i + 4]
    px.append(None if a < 128 else "#%02X%02X%02X" % (r, g, b))
write_xpm("trevano_32.xpm", "trevano_32_xpm", 32, 32, px)

# 16x16 from the hand-placed map.
colours = {
    ".": None,
    "D": "#123A7A",   # tile rim
    "B": "#1F5FBF",   # tile
    "T": "#2FC4A8",   # bars
    "t": "#9FE6D8",   # bar seen through the lens
    "W": "#FFFFFF",   # lens ring, base line
    "L": "#7FA8E6",   # lens glass
    "O": "#F29A1F",   # handle
    "o": "#B8650C",   # handle shadow
}
rows = open(tmp + "/icon16.txt").read().split()
assert len(rows) == 16 and all(len(r) == 16 for r in rows)
write_xpm("trevano_16.xpm", "trevano_16_xpm", 16, 16,
          [colours[c] for r in rows for c in r])
PY

# ---------------------------------------------------------------------------
# Start-up banner: 79x550, shown as a narrow strip on the window's left edge.
# ---------------------------------------------------------------------------
W=79; H=550
# Deep blue into teal: matches the icon tile and the chart colour.
convert -size ${W}x${H} gradient:'#0b2461'-'#11a096' "$TMP/bg.png"
# A soft light spot behind the motif gives the flat gradient some depth.
convert -size 160x160 radial-gradient:'#ffffff40'-'#ffffff00' "$TMP/glow.png"

convert "$TMP/bg.png" \
    "$TMP/glow.png" -geometry -40-8 -compose over -composite \
    -fill '#ffffff14' -draw "rectangle 70,0 71,549" \
    -fill '#00000040' -draw "rectangle 78,0 78,549" \
    -stroke none -fill '#2fc4a8' \
        -draw "rectangle 10,78 20,111" \
        -draw "rectangle 24,60 34,111" \
        -draw "rectangle 38,40 48,111" \
    -fill '#ffffffe6' -draw "rectangle 6,112 56,115" \
    -stroke '#f29a1f' -strokewidth 8 \
        -draw "stroke-linecap round line 58,75 68,85" \
    -stroke none -fill '#ffffff50' -draw "circle 43,58 43,38" \
    -stroke white -strokewidth 5 -fill none -draw "circle 43,58 43,38" \
    "$TMP/banner1.png"

if [ -n "$FONT" ]; then
    # Vertical word mark reading upwards, like a book spine.
    convert "$TMP/banner1.png" \
        \( -background none -fill white -font "$FONT" -pointsize 36 \
           label:Trevano -rotate -90 \) \
        -gravity north -geometry +0+150 -compose over -composite \
        "$TMP/banner2.png"
else
    cp "$TMP/banner1.png" "$TMP/banner2.png"
fi

# A stack of result lines with one highlighted: "here is your domain".
convert "$TMP/banner2.png" -gravity northwest -stroke none \
    -fill '#ffffff38' \
        -draw "roundrectangle 10,380 68,389 4,4" \
        -draw "roundrectangle 10,398 68,407 4,4" \
        -draw "roundrectangle 10,434 68,443 4,4" \
        -draw "roundrectangle 10,452 68,461 4,4" \
    -fill '#f2b233' -draw "roundrectangle 6,414 72,427 6,6" \
    -fill '#0b2461' -draw "circle 14,420.5 14,417" \
    -fill '#ffffffcc' \
        -draw "circle 18,512 18,509" -draw "circle 30,512 30,509" \
        -draw "circle 54,512 54,509" -draw "circle 66,512 66,509" \
    -fill '#f2b233' -draw "circle 42,512 42,507" \
    -alpha off -depth 8 "ppm:$TMP/banner.ppm"

# cjpeg gives a plain baseline YCbCr JFIF with no timestamps or profiles.
cjpeg -quality 85 -optimize -outfile berechnung20.dat "$TMP/banner.ppm"

# ---------------------------------------------------------------------------
# Rotating banners, 79x550 each, named by banner1.txt.in. Each has its own
# colour so that a change of banner is plain to see.
# ---------------------------------------------------------------------------
rotating_banner() {   # $1 top colour, $2 bottom colour, $3 word, $4 motif draw args..., last: output
    local top=$1 bottom=$2 word=$3 out=${!#}
    local motif=("${@:4:$#-4}")
    convert -size ${W}x${H} gradient:"$top"-"$bottom" \
        "$TMP/glow.png" -geometry -40+380 -compose over -composite \
        -fill '#00000040' -draw "rectangle 78,0 78,549" \
        "${motif[@]}" "$TMP/rot.png"
    if [ -n "$FONT" ]; then
        convert "$TMP/rot.png" \
            \( -background none -fill white -font "$FONT" -pointsize 30 \
               label:"$word" -rotate -90 \) \
            -gravity north -geometry +0+140 -compose over -composite \
            -alpha off -depth 8 "ppm:$TMP/rot.ppm"
    else
        convert "$TMP/rot.png" -alpha off -depth 8 "ppm:$TMP/rot.ppm"
    fi
    cjpeg -quality 85 -optimize -outfile "$out" "$TMP/rot.ppm"
}

# Ten keywords: ten result bars, the highest one in the highlight colour.
rotating_banner '#7a1f0b' '#e0762b' 'Stichwörter' \
    -stroke none -fill '#ffffff40' \
    -draw "rectangle 8,90 12,111" -draw "rectangle 14,80 18,111" -draw "rectangle 20,70 24,111" \
    -draw "rectangle 26,84 30,111" -draw "rectangle 32,60 36,111" -draw "rectangle 44,76 48,111" \
    -draw "rectangle 50,66 54,111" -draw "rectangle 56,88 60,111" -draw "rectangle 62,72 66,111" \
    -fill '#ffd45c' -draw "rectangle 38,40 42,111" \
    -fill '#ffffffe6' -draw "rectangle 6,112 72,115" \
    trevano_banner1.jpg

# Tips: an arrow climbing the result pages.
rotating_banner '#0b4a1f' '#3fbf6a' 'SEO-Tipps' \
    -stroke none -fill '#ffffff30' \
    -draw "roundrectangle 10,30 68,44 4,4" -draw "roundrectangle 10,52 68,66 4,4" \
    -draw "roundrectangle 10,74 68,88 4,4" -draw "roundrectangle 10,96 68,110 4,4" \
    -stroke '#ffd45c' -strokewidth 7 -fill none \
    -draw "stroke-linecap round line 20,104 56,40" \
    -stroke none -fill '#ffd45c' -draw "polygon 46,34 66,30 62,52" \
    trevano_banner2.jpg

# Support: a speech bubble with a question mark.
rotating_banner '#3a0b6b' '#9b5bd6' 'Support' \
    -stroke none -fill '#ffffffe6' \
    -draw "roundrectangle 8,30 70,90 14,14" -draw "polygon 20,88 34,88 16,110" \
    -stroke '#3a0b6b' -strokewidth 6 -fill none \
    -draw "arc 30,40 48,58 170,400" -draw "polyline 46,55 39,61 39,68" \
    -stroke none -fill '#3a0b6b' -draw "circle 39,78 39,74.5" \
    trevano_banner3.jpg

# ---------------------------------------------------------------------------
# Marker file: the program only checks that it exists.
# ---------------------------------------------------------------------------
printf 'Trevano data file\n' > berechnung1.dat

# ---------------------------------------------------------------------------
# Desktop entry.
# ---------------------------------------------------------------------------
cat > trevano.desktop <<'DESK'
[Desktop Entry]
Type=Application
Name=Trevano
GenericName=Search position checker
GenericName[de]=Suchpositions-Ermittlung
Comment=Find on which search result page a domain appears for given keywords
Comment[de]=Ermittelt, auf welcher Suchergebnisseite eine Domain zu bestimmten Suchbegriffen erscheint
Exec=trevano
Icon=trevano
Terminal=false
Categories=Network;
Keywords=search;ranking;position;domain;keyword;
Keywords[de]=Suche;Ranking;Position;Domain;Suchbegriff;
DESK

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate trevano.desktop
fi
