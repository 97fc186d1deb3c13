# What a listener hears on a PipeWire desktop: the real demo plays in real time to a private
# PipeWire server through PipeWire's own ALSA plugin, judged as the PulseAudio test judges it
# (tools/heard.py): the music starts; once its first 45 s have played there is no gap inside a
# scene and every pause at a scene change is ramped and no longer than the change plus 100 ms,
# except where the reference tone played beside the show fell silent too or the machine held up
# the frame loop or the thread that feeds the device (the machine's stalls).
# 80 s, so that two scene changes are judged: the release build only.
. "$2/tests/e2e/lib.bash"
if grep -q '^KROM_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "skipped in the sanitizer build (a real-time run of 80 s)"
  exit 77
fi
"$src/tools/heard.sh" --check --pipewire "$build" 80 >"$scratch/heard.out" 2>&1 ||
  { cat "$scratch/heard.out"; fail "what the PipeWire server heard did not pass (above)"; }
cat "$scratch/heard.out"
grep -q '^scene changes judged: [1-9]' "$scratch/heard.out" || fail "no scene change was judged"
echo "PipeWire heard test passed"
