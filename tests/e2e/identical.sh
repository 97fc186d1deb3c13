# Output stays bit for bit the same: two whole cycles of the show under three seeds, with keys
# that switch every post effect in every scene (mirror, glare, blur, fade, white, rate display,
# the rates, the scroller speed and SPACE), give the same frames and the same sound as the sums
# stored in tests/e2e/identical.sums.
#
# The recorder hands every presented frame's pixels (--raw) to a hasher. The stored file keeps,
# per seed, the WAV's SHA-256, the number of presents, the SHA-256 of the whole list of frame
# sums (which decides) and the first two hex digits of each frame's sum, 64 frames a line (which
# say where a difference starts; one time in 256 a differing frame keeps its two digits, and the
# next differing one is named).
# A change meant to alter the output regenerates the sums with
#   KROM_REGEN_IDENTICAL=1 bash tests/e2e/identical.sh build /path/to/source
. "$2/tests/e2e/lib.bash"
rec="$build/krom7316-record"
[ -x "$rec" ] || fail "no recorder at $rec"
stored="$src/tests/e2e/identical.sums"
regen=${KROM_REGEN_IDENTICAL:-0}

# Present indices: 0 is the loading screen, 1-256 the start-up fade, then every visit has a
# set-up fade of 256 presents, its frames, and (all but the intro) a closing fade of 256.
keys=""
add_key() { keys="${keys:+$keys,}$1:$2"; }
intro_frames=$("$rec" --list-scenes | awk '$1 == "intro" {print $2}')
[ -n "$intro_frames" ] || fail "the recorder lists no intro"
cursor=$((1 + 256 + 256 + intro_frames))
for cycle in 1 2; do
  while read -r name frames; do
    [ "$name" = intro ] && continue
    start=$((cursor + 256))
    # The rate display shows the measured rate when a frame's work overruns its period (a
    # loaded machine), so it stays on for three frames only, at 25 frames per second.
    for at_key in 10:m 20:g 30:b 40:f 50:w 55:5 60:8 63:8 66:6 80:u 90:i 100:m 110:w 120:g 130:b 140:f; do
      add_key $((start + ${at_key%%:*})) "${at_key##*:}"
    done
    if [ "$name" = rain ]; then
      # SPACE in a frame: that frame is shown, then the scene ends.
      add_key $((start + 400)) space
      frames=401
    fi
    cursor=$((start + frames + 256))
  done < <("$rec" --list-scenes)
done

# Runs one seed; writes the SHA-256 of every presented frame, one a line, to $scratch/frames-SEED
# and the WAV's to $scratch/wav-SEED. The frames come through a pipe (256 x 256 words each).
run_seed() {
  local seed=$1
  mkfifo "$scratch/raw-$seed"
  local hasher
  e2e_hash_frames "$scratch/raw-$seed" "$scratch/frames-$seed"
  "$rec" --seed "$seed" --cycles 2 --keys "$keys" --raw "$scratch/raw-$seed" --wav "$scratch/$seed.wav" \
    >/dev/null || fail "seed $seed: the recorder failed"
  wait "$hasher" || fail "seed $seed: hashing the frames failed"
  sha256sum <"$scratch/$seed.wav" | cut -d' ' -f1 >"$scratch/wav-$seed"
  rm -f "$scratch/$seed.wav"
}

seeds=(3 1066 20150812)
for seed in "${seeds[@]}"; do run_seed "$seed"; done

summary() {   # SEED: the stored form of one run
  local seed=$1 list="$scratch/frames-$1"
  echo "seed $seed presents $(wc -l <"$list") wav $(cat "$scratch/wav-$seed") frames $(cut -d' ' -f1 "$list" | sha256sum | cut -d' ' -f1)"
  cut -c1-2 "$list" | tr -d '\n' | fold -w 128
  echo
}

if [ "$regen" = 1 ]; then
  for seed in "${seeds[@]}"; do summary "$seed"; done >"$stored"
  echo "wrote $stored"
  exit 0
fi
[ -f "$stored" ] || fail "no stored sums at $stored"

problems=0
for seed in "${seeds[@]}"; do
  summary "$seed" >"$scratch/now-$seed"
  awk -v s="$seed" '$1 == "seed" {on = ($2 == s)} on' "$stored" >"$scratch/want-$seed"
  [ -s "$scratch/want-$seed" ] || fail "seed $seed: nothing stored"
  if ! cmp -s "$scratch/now-$seed" "$scratch/want-$seed"; then
    problems=1
    read -r _ _ _ want_presents _ want_wav _ want_frames < <(head -1 "$scratch/want-$seed")
    read -r _ _ _ now_presents _ now_wav _ now_frames < <(head -1 "$scratch/now-$seed")
    [ "$now_wav" = "$want_wav" ] || echo "FAIL: seed $seed: the WAV differs (sum $now_wav, stored $want_wav)" >&2
    [ "$now_presents" = "$want_presents" ] ||
      echo "FAIL: seed $seed: $now_presents presents, stored $want_presents" >&2
    if ! cmp -s <(tail -n +2 "$scratch/now-$seed") <(tail -n +2 "$scratch/want-$seed") ||
       [ "$now_frames" != "$want_frames" ]; then
      # The first frame whose short sum differs (all short sums equal: the lists differ beyond them).
      first=$(paste -d' ' <(tail -n +2 "$scratch/want-$seed" | tr -d '\n' | fold -w 2; echo) \
                          <(tail -n +2 "$scratch/now-$seed" | tr -d '\n' | fold -w 2; echo) |
              awk '$1 != $2 && !found {found = 1; print NR - 1 " (stored " ($1 == "" ? "none" : $1) ", now " ($2 == "" ? "none" : $2) ")"}')
      echo "FAIL: seed $seed: frames differ; first differing present: ${first:-none by the short sums}" >&2
    fi
  fi
done
[ "$problems" = 0 ] || fail "output differs from $stored"
echo "identical test passed (seeds ${seeds[*]}, two cycles each)"
