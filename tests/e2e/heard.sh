# What a listener hears: the real demo plays in real time to a private PulseAudio server through
# ALSA's default device, with a fixed seed so the music is always the same. Once the
# first 45 s of music have played there is no run of exact zeros of 0.5 ms or more inside a
# scene, and a pause at a scene change starts and ends with a ramp and lasts no longer than the
# change plus 100 ms, except where a reference tone played beside the show to the same server
# fell silent too (the machine stalled, which every client of a small buffer hears) or the
# machine held up the frame loop or the thread that feeds the device on its core alone
# (tools/heard.py). A real-time run of 100 s: the release build only.
. "$2/tests/e2e/lib.bash"
if grep -q '^KROM_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "skipped in the sanitizer build (a real-time run of 100 s)"
  exit 77
fi
"$src/tools/heard.sh" --check "$build" 100 || fail "what the sound server heard did not pass (above)"
echo "heard test passed"
