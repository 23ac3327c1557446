#!/bin/sh
# Draws the article editor's pictures and makes its sample media into
# resources/editor/ (run by hand; the results are committed):
#   Emotions/       faces, one of them animated
#   WeatherIcons/   weather signs, named by the weather
#   backgroundimg/  page backgrounds
#   sound/          a short synthesised tune
#   flash/          an empty Flash movie
# Needs ImageMagick (convert), sox and python3.
set -e
out=$(dirname "$0")/../resources/editor
mkdir -p "$out/Emotions" "$out/WeatherIcons" "$out/backgroundimg" "$out/sound" "$out/flash"

# Faces: eight colours x four mouths, 24 x 24.
n=0
for colour in gold orange khaki yellow pink lightgreen skyblue salmon; do
  for mouth in smile frown flat open; do
    n=$((n + 1))
    name=$(printf 'face%02d.png' $n)
    case $mouth in
      smile) m="arc 7,10 17,18 20,160" ;;
      frown) m="arc 7,15 17,22 200,340" ;;
      flat)  m="line 8,16 16,16" ;;
      open)  m="ellipse 12,16 3,2 0,360" ;;
    esac
    convert -size 24x24 xc:none -fill "$colour" -stroke black -strokewidth 1 -draw "circle 12,12 12,1" \
      -fill black -draw "circle 8,9 8,10" -draw "circle 16,9 16,10" -fill none -draw "$m" "$out/Emotions/$name"
  done
done
# A winking face (animated).
convert -size 24x24 xc:none -fill gold -stroke black -draw "circle 12,12 12,1" -fill black \
  -draw "circle 8,9 8,10" -draw "circle 16,9 16,10" -fill none -draw "arc 7,10 17,18 20,160" /tmp/wink1.png
convert -size 24x24 xc:none -fill gold -stroke black -draw "circle 12,12 12,1" -fill black \
  -draw "circle 8,9 8,10" -draw "line 14,9 18,9" -fill none -draw "arc 7,10 17,18 20,160" /tmp/wink2.png
convert -delay 40 -loop 0 -dispose background /tmp/wink1.png /tmp/wink2.png "$out/Emotions/wink.gif"
rm -f /tmp/wink1.png /tmp/wink2.png

# Weather signs, 20 x 20.
w="$out/WeatherIcons"
convert -size 20x20 xc:none -fill orange -stroke darkorange -draw "circle 10,10 10,4" "$w/晴.gif"
convert -size 20x20 xc:none -fill orange -draw "circle 7,7 7,2" -fill lightgray -stroke gray \
  -draw "ellipse 12,13 7,4 0,360" "$w/多云.gif"
convert -size 20x20 xc:none -fill gray -stroke dimgray -draw "ellipse 10,10 8,5 0,360" "$w/阴.gif"
convert -size 20x20 xc:none -fill gray -draw "ellipse 10,7 8,4 0,360" -stroke blue \
  -draw "line 6,13 5,17" -draw "line 10,13 9,17" -draw "line 14,13 13,17" "$w/雨.gif"
convert -size 20x20 xc:none -fill gray -draw "ellipse 10,7 8,4 0,360" -fill yellow -stroke orange \
  -draw "polygon 10,10 7,15 10,15 8,19 13,13 10,13 12,10" "$w/雷雨.gif"
convert -size 20x20 xc:none -stroke steelblue -draw "line 10,3 10,17" -draw "line 4,7 16,13" \
  -draw "line 4,13 16,7" "$w/雪.gif"

# Page backgrounds, 64 x 64 tiles.
b="$out/backgroundimg"
convert -size 64x64 gradient:lightskyblue-white "$b/sky.jpg"
convert -size 64x64 xc:oldlace +noise Uniform -blur 0x1 "$b/paper.jpg"
convert -size 64x64 pattern:checkerboard -fill honeydew -colorize 85% "$b/grid.jpg"

# A short tune.
sox -n -r 22050 -c 1 "$out/sound/小曲.wav" synth 0.25 pluck C4 synth 0.25 pluck E4 synth 0.25 pluck G4 \
  2>/dev/null || sox -n -r 22050 -c 1 "$out/sound/小曲.wav" synth 1 pluck C4

# An empty Flash movie: header, stage 300 x 300, one frame, white background.
python3 - "$out/flash/空白.swf" <<'PY'
import struct, sys
def rect(xmin, xmax, ymin, ymax):
    nbits = 15
    bits = format(nbits, '05b') + ''.join(format(v, '0%db' % nbits) for v in (xmin, xmax, ymin, ymax))
    bits += '0' * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
body = rect(0, 6000, 0, 6000) + struct.pack('<HH', 12 << 8, 1)
body += struct.pack('<H', (9 << 6) | 3) + bytes([255, 255, 255])  # SetBackgroundColor
body += struct.pack('<H', 1 << 6)                                  # ShowFrame
body += struct.pack('<H', 0)                                       # End
data = b'FWS' + bytes([6]) + struct.pack('<I', 8 + len(body)) + body
open(sys.argv[1], 'wb').write(data)
PY
