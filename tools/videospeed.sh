#!/usr/bin/env bash
# The capture speed of one whole cycle to .mp4 (--seed 7 --cycles 1, 127 s of show), as the
# README's capture table gives it: the median of RUNS runs of wall time, speed (show time over
# wall time), CPU time (user and system, which the machine's other work changes least) and file
# size. Usage: tools/videospeed.sh [BUILD_DIR] [SCALE] [PRESET] [RUNS]   (defaults: build 4
# superfast 3). KROM_RECORDER names another recorder to measure (an older build, to compare), and
# KROM_LABEL what the table's build column calls it (default "now").
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
scale=${2:-4}
preset=${3:-superfast}
runs=${4:-3}
rec=${KROM_RECORDER:-$build/krom7316-record}
[ -x "$rec" ] || { echo "no recorder at $rec" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
show_s=127   # one cycle of the scene table at 50 frames per second, start-up and fades included

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for i in $(seq "$runs"); do
  TIMEFORMAT='%R %U %S'
  { time "$rec" --seed 7 --cycles 1 --video "$scratch/show.mp4" --scale "$scale" --preset "$preset" --quiet \
      2>"$scratch/err"; } 2>"$scratch/time" || { cat "$scratch/err" >&2; exit 1; }
  read -r wall user sys <"$scratch/time"
  echo "$wall" >>"$scratch/wall"
  echo "$user $sys" | awk '{print $1 + $2}' >>"$scratch/cpu"
  stat -c %s "$scratch/show.mp4" >>"$scratch/size"
  echo "run $i: wall $wall s, cpu $(tail -1 "$scratch/cpu") s, load $(cut -d' ' -f1 /proc/loadavg)" >&2
done
wall=$(median <"$scratch/wall")
cpu=$(median <"$scratch/cpu")
size=$(median <"$scratch/size")
echo "| $scale | $preset | ${KROM_LABEL:-now} | $(printf %.0f "$wall") s | $(echo "$show_s $wall" | awk '{printf "%.1f", $1 / $2}') × real time |" \
  "$(printf %.0f "$cpu") s | $(echo "$size" | awk '{printf "%.0f", $1 / 1e6}') MB |"
