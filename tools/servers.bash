# Private servers for the measuring tools and tests, each stopped by its own process id. Sourced.
# xvfb_start DIR [SIZE]: an Xvfb (package xvfb) on a free display, its screen SIZE (default
# 640x480) at 24 bits; exports DISPLAY, sets `xvfb_pid`.
# pulse_start DIR: a PulseAudio server with a null sink `cap`, the default, as a desktop has one,
# for hearing what a listener hears, and a second one `ref` of the same format for a reference
# client beside it (packages pulseaudio, pulseaudio-utils, libasound2-plugins); exports
# PULSE_SERVER, writes DIR/home/.asoundrc that sends ALSA's default device to it, sets
# `pulse_pid`. Started again on the same DIR, it serves the same address. pulse_start DIR SOCKET
# listens on DIR/SOCKET instead, until pulse_listen DIR opens the usual address too.
# pipewire_start DIR: the same with PipeWire as desktops run it (packages pipewire, pipewire-bin,
# pipewire-pulse, wireplumber, dbus): a private session bus, the server, its session manager
# (which links new streams to the default sink) and its PulseAudio server, for the recorders and
# the reference tone; exports XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and PULSE_SERVER, writes
# DIR/home/.asoundrc that sends ALSA's default device to PipeWire through PipeWire's own ALSA
# plugin (krom_pipewire_alsa in packages.sh), and sets `pipewire_pid` (the server itself) and
# `pipewire_since` (when it began to take clients, $EPOCHREALTIME).
# sway_start DIR OUTPUT [xwayland]: a headless sway (package sway) with the pixman renderer and no
# input devices, its output HEADLESS-1 set by OUTPUT ("3840x2160 scale 2"), with Xwayland only
# when asked; as root it runs as nobody (sway refuses root), and root's clients reach its socket
# all the same. Exports WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR (DIR itself) and DISPLAY (its
# Xwayland's; unset without one); sets `sway_pid`. DIR's parents must be reachable by nobody.
# xvfb_stop, pulse_stop, sway_stop and pipewire_stop end them and wait until they have gone (a server is
# ended by the signal given, default TERM); pipewire_stop --keep-bus leaves the bus running for
# a server started again on it.
# listen_start DIR SECONDS: what the running server's sinks play, recorded into DIR/heard.raw
# (cap) and DIR/ref.raw (ref), with a reference tone of SECONDS played to ref (package sox);
# listen_stop stops them, and fails when the tone had stopped early.
xvfb_pid=""
pulse_pid=""
pipewire_pid=""
pipewire_pids=()
pipewire_bus_pid=""
listen_pids=()
servers_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Sends signal $1 (0: none) to the processes that follow and waits (5 s at most, then kills
# them) until each has ended; they are children of this shell, so each is collected too. A
# zombie counts as ended: `kill -0` would still find it. The shell's own notes on children that
# a signal ended ("Killed") are not wanted here.
servers_end() {
  local signal=$1 pid state
  shift
  for pid in "$@"; do
    [ -n "$pid" ] && kill -s "$signal" "$pid" 2>/dev/null || true
  done
  {
    for pid in "$@"; do
      [ -n "$pid" ] || continue
      for _ in $(seq 50); do
        state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
        [ -z "$state" ] || [ "$state" = "Z" ] && break
        sleep 0.1
      done
      [ -z "$state" ] || [ "$state" = "Z" ] || kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" || true
    done
  } 2>/dev/null
}
xvfb_start() {
  local d=$1 size=${2:-640x480}
  mkdir -p "$d"
  exec 3>"$d/display"
  # -noreset: a client that connects while the server resets (its last client just left) is
  # refused.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset >"$d/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$d/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$d/display" ]; then
    echo "Xvfb did not start: $(tail -3 "$d/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$d/display")"
}
xvfb_stop() {
  servers_end TERM "$xvfb_pid"
  xvfb_pid=""
}
sway_start() {
  local d=$1 output=$2 xwayland=disable as=()
  [ "${3:-}" = xwayland ] && xwayland=enable
  mkdir -p "$d"
  chmod 755 "$d"
  rm -f "$d/env"
  cat >"$d/config" <<EOF
output HEADLESS-1 mode ${output}
xwayland ${xwayland}
exec printf '%s\n%s\n%s\n' "\$WAYLAND_DISPLAY" "\$SWAYSOCK" "\$DISPLAY" >"$d/env.new" && mv "$d/env.new" "$d/env"
EOF
  if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown -R 65534:65534 "$d"
  fi
  env -i "PATH=$PATH" "HOME=$d" "XDG_RUNTIME_DIR=$d" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${as[@]}" sway -c "$d/config" >"$d/sway.log" 2>&1 &
  sway_pid=$!
  for _ in $(seq 200); do
    [ -s "$d/env" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$d/env" ]; then
    echo "sway did not start: $(grep '\[ERROR\]' "$d/sway.log" | tail -1) $(tail -1 "$d/sway.log")" >&2
    return 1
  fi
  WAYLAND_DISPLAY=$(sed -n 1p "$d/env")
  SWAYSOCK=$(sed -n 2p "$d/env")
  XDG_RUNTIME_DIR=$d
  export WAYLAND_DISPLAY SWAYSOCK XDG_RUNTIME_DIR
  if [ -n "$(sed -n 3p "$d/env")" ]; then
    DISPLAY=$(sed -n 3p "$d/env")
    export DISPLAY
  else
    unset DISPLAY
  fi
}
sway_stop() {
  servers_end TERM "$sway_pid"
  sway_pid=""
}
pulse_start() {
  local d=$1 socket=${2:-native}
  mkdir -p "$d/run" "$d/home" "$d/state"
  chmod 700 "$d/run"
  # A server that was killed leaves its sockets behind; the new one's is waited for below.
  rm -f "$d/native" "$d/$socket"
  (
    export XDG_RUNTIME_DIR="$d/run" HOME="$d/home" PULSE_STATE_PATH="$d/state" PULSE_RUNTIME_PATH="$d/run"
    exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --system=false --use-pid-file=no \
      --log-target="file:$d/pulse.log" --log-level="${KROM_PULSE_LOG_LEVEL:-notice}" \
      --load="module-null-sink sink_name=cap rate=44100 format=s16le channels=1" \
      --load="module-null-sink sink_name=ref rate=44100 format=s16le channels=1" \
      --load="module-native-protocol-unix socket=$d/$socket auth-anonymous=1"
  ) >"$d/pulse.out" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do
    [ -S "$d/$socket" ] && break
    sleep 0.1
  done
  if [ ! -S "$d/$socket" ]; then
    echo "the private PulseAudio server did not start: $(tail -3 "$d/pulse.out" "$d/pulse.log" 2>/dev/null)" >&2
    return 1
  fi
  export PULSE_SERVER="unix:$d/$socket"
  # The first sink loaded is the default today; said here so that no rule of the server's picks
  # the reference's sink for the show.
  if ! pactl set-default-sink cap >"$d/pactl.out" 2>&1; then
    echo "the private PulseAudio server did not take cap as its default sink: $(cat "$d/pactl.out")" >&2
    return 1
  fi
  printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$d/home/.asoundrc"
}
# Opens the usual address DIR/native on a server that pulse_start DIR SOCKET started on another
# one, once whatever should come first (a recorder) is connected.
pulse_listen() {
  local d=$1
  if ! pactl load-module module-native-protocol-unix "socket=$d/native" auth-anonymous=1 >"$d/pactl.out" 2>&1; then
    echo "the private PulseAudio server did not open $d/native: $(cat "$d/pactl.out")" >&2
    return 1
  fi
}
pulse_stop() {
  servers_end "${1:-TERM}" "$pulse_pid"
  pulse_pid=""
}

pipewire_start() {
  local d=$1 plugin i
  mkdir -p "$d/run" "$d/home"
  chmod 700 "$d/run"
  plugin=$(. "$servers_here/packages.sh" && krom_pipewire_alsa) || return 1
  export XDG_RUNTIME_DIR="$d/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$d/run/bus" PULSE_SERVER="unix:$d/run/pulse/native"
  # The session manager asks the bus for the devices it may reserve.
  if [ -z "$pipewire_bus_pid" ]; then
    rm -f "$d/run/bus"
    dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$d/dbus.log" 2>&1 &
    pipewire_bus_pid=$!
    for _ in $(seq 100); do
      [ -S "$d/run/bus" ] && break
      sleep 0.1
    done
    if [ ! -S "$d/run/bus" ]; then
      echo "the private session bus did not start: $(tail -3 "$d/dbus.log")" >&2
      return 1
    fi
  fi
  # Each process keeps its state (the session manager's chosen defaults) under the private home.
  rm -f "$d/run/pulse/native"
  rm -f "$d/run/pipewire-0"
  HOME="$d/home" pipewire >"$d/pipewire.log" 2>&1 &
  pipewire_pid=$!
  pipewire_pids=("$pipewire_pid")
  # Clients can connect from the moment its socket is there (`pipewire_since`, wall clock).
  for _ in $(seq 1000); do
    [ -S "$d/run/pipewire-0" ] && break
    sleep 0.01
  done
  pipewire_since=$EPOCHREALTIME
  for i in $(seq 100); do
    pw-cli info 0 >/dev/null 2>&1 && break
    sleep 0.1
  done
  if [ "$i" -eq 100 ]; then
    echo "the private PipeWire server did not start: $(tail -3 "$d/pipewire.log")" >&2
    return 1
  fi
  HOME="$d/home" wireplumber >"$d/wireplumber.log" 2>&1 &
  pipewire_pids+=($!)
  HOME="$d/home" pipewire-pulse >"$d/pipewire-pulse.log" 2>&1 &
  pipewire_pids+=($!)
  # The sinks outlive the command that makes them (object.linger).
  for sink in cap ref; do
    if ! pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$sink media.class=Audio/Sink
          object.linger=true audio.position=[MONO] audio.rate=44100 }" >"$d/sink-$sink.out" 2>&1; then
      echo "the private PipeWire server did not make the sink $sink: $(cat "$d/sink-$sink.out")" >&2
      return 1
    fi
  done
  # The first sink made becomes the default today; said here so that no rule of the session
  # manager picks the reference's sink for the show. Done once the session manager answers, and
  # waited for through the PulseAudio side, which the recorders use.
  for i in $(seq 100); do
    pw-metadata -n default 0 default.configured.audio.sink '{ "name": "cap" }' Spa:String:JSON >/dev/null 2>&1 &&
      [ "$(pactl get-default-sink 2>/dev/null)" = "cap" ] &&
      pactl list short sources 2>/dev/null | grep -q 'ref\.monitor' && break
    sleep 0.1
  done
  if [ "$i" -eq 100 ]; then
    echo "the private PipeWire server did not take cap as its default sink: $(tail -3 "$d/wireplumber.log" "$d/pipewire-pulse.log")" >&2
    return 1
  fi
  printf 'pcm_type.pipewire { lib "%s/libasound_module_pcm_pipewire.so" }\nctl_type.pipewire { lib "%s/libasound_module_ctl_pipewire.so" }\npcm.!default { type pipewire }\nctl.!default { type pipewire }\n' \
    "$plugin" "$plugin" >"$d/home/.asoundrc"
}
pipewire_stop() {
  local keep="" signal=TERM
  [ "${1:-}" = "--keep-bus" ] && { keep=1; shift; }
  signal=${1:-TERM}
  servers_end "$signal" "${pipewire_pids[@]}"
  pipewire_pid=""
  pipewire_pids=()
  if [ -z "$keep" ]; then
    servers_end TERM "$pipewire_bus_pid"
    pipewire_bus_pid=""
  fi
}

# A recorder of low latency keeps the null sink rendering in small steps, as a sound card's sink
# does; at the server's default the sink wakes only every two seconds, and a stream that starts
# or recovers from an underrun then waits that long.
# The two recordings are tied at their ends: both recorders are stopped by one signal, so each
# ends at the same moment less what it had not yet written, a fragment of 20 ms at most on either
# side (`listen_end`: that moment, on the wall clock). Their launch times (`listen_launch_cap`,
# `listen_launch_ref`, a fraction of a millisecond apart) tie them at the starts less the time each
# took to connect; both ties have agreed within 20 ms here, idle or under load. A stall of the
# server silences both sinks at once, to within their 10 ms render steps.
listen_start() {
  local d=$1 seconds=$2
  listen_launch_cap=$EPOCHREALTIME
  parecord --latency-msec=20 --raw --format=s16le --channels=1 --rate=44100 -d cap.monitor "$d/heard.raw" &
  listen_pids=($!)
  listen_launch_ref=$EPOCHREALTIME
  parecord --latency-msec=20 --raw --format=s16le --channels=1 --rate=44100 -d ref.monitor "$d/ref.raw" &
  listen_pids+=($!)
  # The reference: a steady tone with the show's starting buffer. PipeWire runs each sink's
  # graph in steps of its clients' shortest latency, and its PulseAudio server asks for a quarter
  # of a client's buffer: a tone played through it at 40 ms drives its sink in 10 ms steps and,
  # then, stalls where the show's node of 20 ms steps (its writes) does not. The tone is played
  # there as a native client with the show's 20 ms.
  if [ -n "$pipewire_pid" ]; then
    sox -n -r 44100 -c 1 -b 16 -e signed "$d/tone.wav" synth "$seconds" sine 440 vol 0.3
    pw-cat --playback --target ref --latency 20ms "$d/tone.wav" 2>"$d/tone.err" &
  else
    sox -n -r 44100 -c 1 -b 16 -e signed "$d/tone.raw" synth "$seconds" sine 440 vol 0.3
    pacat --latency-msec=40 --raw --format=s16le --channels=1 --rate=44100 -d ref "$d/tone.raw" 2>"$d/tone.err" &
  fi
  listen_pids+=($!)
  listen_dir=$d
}
listen_stop() {
  [ ${#listen_pids[@]} -eq 3 ] || return 0
  local tone=0
  kill -0 "${listen_pids[2]}" 2>/dev/null || tone=1
  listen_end=$EPOCHREALTIME
  kill -INT "${listen_pids[0]}" "${listen_pids[1]}" 2>/dev/null || true
  kill "${listen_pids[2]}" 2>/dev/null || true
  servers_end 0 "${listen_pids[@]}"
  listen_pids=()
  if [ "$tone" -ne 0 ]; then
    echo "the reference tone stopped early: $(cat "$listen_dir/tone.err")" >&2
    return 1
  fi
}

# The monotonic clock's reading (the frame log's) at wall-clock time $1 (as $EPOCHREALTIME gives).
servers_monotonic_of() {
  python3 -c 'import sys, time; print("%.6f" % (float(sys.argv[1]) - time.clock_gettime(time.CLOCK_REALTIME)
                                                 + time.clock_gettime(time.CLOCK_MONOTONIC)))' "$1"
}
