#!/usr/bin/env bash
# Installs what the tests need, builds normally (build-test/) and with AddressSanitizer +
# UndefinedBehaviorSanitizer (build-asan/), runs every test (unit and end-to-end) in both
# builds, builds the web page (build-web/) and checks it in headless Chromium, Firefox ESR and
# WebKitGTK against the release build's recorder, runs the sound's unit tests and the end-to-end
# tests that play sound under ThreadSanitizer (build-tsan/), then fuzzes the picture decoder, the
# wire-object reader and the run-file and key-list readers for a bounded time.
# CI=true makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
krom_install "${KROM_BUILD_PACKAGES[@]}" "${KROM_TEST_PACKAGES[@]}"
# PipeWire's own ALSA plugin, unpacked beside the installed PipeWire (not installed: it conflicts
# with pulseaudio), for the tests that play to a private PipeWire server.
krom_pipewire_alsa >/dev/null
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)

# Its own build folders (run.sh and the README's by-hand build use build/), tests and benchmarks
# on explicitly.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DKROM_WERROR=$werror -DKROM_TESTS=ON -DKROM_BENCH=ON
cmake --build build-test -j "$jobs"
ctest --no-tests=error --test-dir build-test --output-on-failure -j "$jobs" -LE e2e
ctest --no-tests=error --test-dir build-test --output-on-failure -L e2e

# The web page: the core's unit tests built with emscripten under node, then the page in headless
# Chromium, Firefox ESR and WebKitGTK, its frames and sound compared with build-test's recorder
# for a pinned seed.
KROM_NATIVE_BUILD=build-test tools/web.sh --test

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKROM_WERROR=$werror -DKROM_SANITIZE=ON \
  -DKROM_TESTS=ON -DKROM_BENCH=OFF
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --no-tests=error --test-dir build-asan --output-on-failure -j "$jobs" -LE e2e
ctest --no-tests=error --test-dir build-asan --output-on-failure -L e2e

# The desktop program's threads under ThreadSanitizer (build-tsan/): the sound feeder beside the
# frame loop, with the sound libraries' own threads, playing to private PulseAudio and PipeWire
# servers, frozen and restarted, and failing to open. Only what those tests run is built (all the
# unit tests instrumented would take some 6 minutes more for code without threads); a race in the
# project's code fails them (tests/tsan.supp names the sound libraries' own alone).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKROM_WERROR=$werror -DKROM_TSAN=ON \
  -DKROM_TESTS=ON -DKROM_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target krom7316 krom7316-record krom-test-framelog krom-test-wmdelete tests_sound
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
# The unit tests of what was built (the sound's; the programs of the others are listed as
# *_NOT_BUILT).
ctest --no-tests=error --test-dir build-tsan --output-on-failure -j "$jobs" -LE e2e -E '_NOT_BUILT$'
ctest --no-tests=error --test-dir build-tsan --output-on-failure -R 'e2e_(sound|restart|frozen|pause|exits|soundfault)$'

# The parsers under libFuzzer, sharing a bounded time (KROM_FUZZ_SECONDS, default 120).
tools/fuzz/run.sh "${KROM_FUZZ_SECONDS:-120}"
echo "All tests passed (release, web, address- and thread-sanitizer builds, fuzzing)."
