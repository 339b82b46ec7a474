#!/usr/bin/env bash
# Takes the screenshots of docs/designer.md from the designer itself, used as a person uses it:
# on a virtual X server (Xvfb, 1600x1000) under a window manager (openbox), driven with xdotool,
# captured with ImageMagick's import. Builds a small report from nothing, then opens the
# demonstration. Needs a build (BUILD, default build/) and installs its packages when missing.
#   scripts/designer-screenshots.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=docs/images
mkdir -p "$out"

need=()
for p in xvfb xdotool imagemagick openbox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >&2
fi

work=$(mktemp -d)
display=:$((60 + RANDOM % 30))
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1600x1000x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
sleep 2
export DISPLAY=$display
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The designer with settings of its own, started in the folder of the sample table.
export XDG_CONFIG_HOME=$work/config
start() {
  (cd "$build/bin" && ./vela-designer "$@" >"$work/designer.log" 2>&1) &
  designer=$!
  pids+=($designer)
  sleep 3
}
shot() {
  sleep 0.6
  import -window root "$work/$1.png"
  convert "$work/$1.png" -resize 1200x -colors 256 "$out/$1.png"
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
menu() { click 160 26; click 197 48; click "$1" "$2"; }  # Report > Add band > ...
edit() {  # double-clicks an inspector value at X Y and types a text
  xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
  sleep 0.4
  xdotool key ctrl+a
  xdotool type --delay 20 "$3"
  xdotool key Return
  sleep 0.5
}

drag() {  # a mouse drag with a few steps on the way, as a hand makes it
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  for step in 10 30 60; do xdotool mousemove $(($1 + step)) $(($2 - step)); sleep 0.1; done
  xdotool mousemove $(($3 - 5)) $(($4 - 5)); sleep 0.3
  xdotool mousemove "$3" "$4"; sleep 0.3
  xdotool mouseup 1
  sleep 0.5
}
choose() {  # double-clicks an inspector value at X Y and takes the Nth next entry of its list
  xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
  sleep 0.4
  for _ in $(seq "$3"); do xdotool key Down; done
  xdotool key Return
  sleep 0.5
}

# A report from nothing: the "Vela" page is in front, so the new report is a TQuickRepVela.
start
menu 365 70  # Page header
menu 343 114 # Detail
# A framed label dragged out on the page header: caption, frame on, its four sides 2 pixels wide,
# centred both ways.
click 38 119
drag 460 108 660 132
edit 1533 348 "Employees"
click 1494 390 # UseVelaFrame
click 1355 236 # Frame opens
for y in 265 279 293 307; do click 1494 $y; done
edit 1533 335 "2"
choose 1533 391 2 # Alignment: taCenter
choose 1533 517 2 # VAlignment: tvCenter
# A page label clicked onto the header, given its mask, widened with Shift+Right.
click 40 132
click 1000 110
edit 1533 446 "Page (Page) of (Pages)" # the Frame rows stay open above
click 1020 117
for _ in $(seq 10); do xdotool key shift+Right; sleep 0.1; done
shot designer-label
# A table on the form, pointed at the sample table through the Table data dialog.
click 35 70  # the "Reports" page
click 30 230 # TTable
click 800 600
click 160 26
click 205 72 # Report > Table data...
click 838 425
xdotool type --delay 10 "$build/bin/EMPLOYEE.DB"
xdotool key Return
sleep 0.8
click 938 481
xdotool key Down Return
shot designer-table-data
click 980 510
# Three fields dragged from the field list onto the detail band (the "Vela" page in front:
# TVelaDBText), the salary right-aligned; the report reads the table.
click 94 70
drag 73 755 460 152
drag 73 769 660 152
drag 73 811 860 152
choose 1533 292 1 # Alignment: taRightJustify
click 67 426       # the report, in the structure view
choose 1533 236 1  # DataSet: Table1
click 880 156
shot designer-fields
xdotool key F9
sleep 3
shot designer-run
xdotool key Escape
sleep 1
xdotool key ctrl+s
sleep 1
xdotool type --delay 10 "$work/employees.dfm"
xdotool key Return
sleep 1
kill "$designer"

# The demonstration, VelaLabel1 selected; its preview; the Packages dialog.
cp demo/UFQR.dfm "$work/UFQR.dfm"
start "$work/UFQR.dfm"
click 968 150
shot designer-demo
xdotool key F9
sleep 3
shot designer-preview
xdotool key Escape
sleep 1
click 17 26
click 70 160 # File > Packages...
shot designer-packages
xdotool key Escape
kill "$designer"
echo "designer-screenshots: $(ls "$out"/designer-*.png | wc -l) screenshots in $out" >&2
