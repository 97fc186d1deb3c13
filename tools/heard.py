#!/usr/bin/env python3
"""Judges what a sound server heard of the show.

Usage: heard.py CAPTURE.raw FRAMELOG [--ref REFERENCE.raw] [--end SECONDS] [--restart SINCE] [--check]

CAPTURE.raw is what the server played (signed 16-bit mono at 44100). Its time line is tied to
the frame log's by the music's start: the first pattern is made on the intro's 160th frame and
heard from the next frame's block on, one buffer's latency (about 0.1 s) after that frame.
FRAMELOG holds one line per frame-pacing sleep of the demo ("S <monotonic seconds>
<microseconds> <microseconds>", the figures how long the machine held the frame loop's thread up
since the sleep before, waiting, ready, for a core, or its core taken by the host, and the most it
held any one of the show's threads so) and one per image put
to the window ("P <seconds>"); a scene change is a fade, a run of at least 200 puts
without a sleep, and lasts from the last sleep before it to the first after. It also holds the
device buffer of each configuration of the sound device ("L <seconds> <frames>"), each
underrun the program was told of ("U <seconds>") and, once a second, the most sound it kept
queued at the device in that second ("D <seconds> <frames>"); they are reported, not judged.

REFERENCE.raw is what the same server played, at the same time, of a steady tone from a client
with the show's starting buffer. A tone has no silence of its own, so a run of zeros in it is a
stall of the machine or the server, which every client of a small buffer meets. The show has a
stall of its own that the tone does not share: its frame loop held up by the machine on its core
alone (a frame at least HOLDUP_LEAST late, all but OWN_LIMIT of it the machine's), which runs the
stream short; a ramped gap near one (within the same tolerance) is the machine's as well. So is
any gap around which (within the same tolerance) the machine held the show's threads, the one
that feeds the device or the sound library's, at least HOLDUP_LEAST, and that lasted no longer
than that and REFILL_MOST: such a thread held up longer than the sound queued at the device
lasts lets the server run dry, cut, though the tone's client on another core loses nothing. The
two
recorders are stopped by one signal, so the recordings end together and their time lines are
tied at the ends.

SECONDS is the monotonic time at which the capture's recorder was stopped (its last sample, to
within the recorder's last unwritten fragment of about 20 ms): with it, the picture-to-sound
offset is measured at each pause between scenes, from the new scene's first frame (its first
block) to the end of the silence in the capture, where that block is heard.

Prints the figures; with --check, exits 1 when the music did not start, when a run of exact zeros
of 0.5 ms or more lies inside a scene once the first 45 s of music have played, or when a pause
at a scene change is cut instead of ramped (a sample next to the silence above 64) or lasts
longer than the change plus 100 ms; unless that silence overlaps a stall of the reference
(widened by the show's largest buffer either way), or is ramped and overlaps a hold-up of the
frame loop (widened as much), or the machine held the show's threads around it long enough,
which is the machine's and only counted. A
ramped pause that is too long only because the show takes back, in the silence between scenes,
the sound it lost to a stall it rode out (a stall of the reference within RESTORE_WINDOW before
it), is the machine's too.

With --restart, the capture is of a sound server that began to serve at SINCE (monotonic
seconds) while the show played, the one before it having gone away; its time line is tied to the
frame log's by --end, which it then needs. The show's device has to be opened again within
REOPEN_LIMIT of SINCE (the frame log's "L" line), the music to come back within RETURN_LIMIT of
that, entered through a ramp (none of its first RAMP_SAMPLES samples above 64), and the capture
to begin before it (the recorder is started first). Gaps are judged from that return on, as
above; before the first 45 s of music only runs of EARLY_GAP or more, longer than the music's
own short runs of zeros then.
"""
import array
import sys

RATE = 44100
MIN_GAP = 22            # 0.5 ms
SETTLE = 45.0           # seconds of music before the stream itself has no silent runs
RAMP_LIMIT = 64
FIRST_PATTERN_FRAME = 160   # the intro frame whose block first carries music
LATENCY = 0.1               # from a block's write to its playback, about
FADE_PUTS = 200         # puts without a sleep that make a fade
SLACK = 0.3             # latency between the frame loop and the server's playback, either way
# A stall costs each client the sound its buffer did not cover, so the show's silence may begin
# up to its buffer before the reference's or end up to that after: the show's largest buffer
# (the stream's ring and the device's), with the two recordings' alignment well inside it.
STALL_TOLERANCE = 0.3
# A stall the show rides out costs it the sound of the frames the stall held up; it queues that
# sound again in the next silence between scenes, which then lasts longer by as much. Scenes
# last 10 to 30 s, so the next such silence comes within this.
RESTORE_WINDOW = 35.0
# A lost device is opened again once a second: within a second of its server's return, and the
# open and set-up themselves (a few round trips to a server that may be busy starting). The music
# follows once the device holds the silence it is first filled with (the latency target, 50 ms
# unless stalls raised it) and the stream its restart level, through the server's own buffer:
# measured 0.08 s (PipeWire) and 0.18 s (PulseAudio) after the open.
REOPEN_LIMIT = 1.2
RETURN_LIMIT = 0.4
RAMP_SAMPLES = 8
# A frame loop held up: from one frame's sleep to the next at least this long (a frame is 20 ms,
# and the device plays on from what it holds for a while), with no more than OWN_LIMIT of it
# left once the machine's share is taken away: the program's own work and waits.
HOLDUP_LEAST = 0.04
OWN_LIMIT = 0.04
# A machine that is only busy keeps a thread waiting for a core a millisecond or two now and then;
# the host takes a core in clock ticks of 10 ms.
HELD_FLOOR = 0.005
# A thread that feeds the device held up longer than the sound queued there lasts lets it run dry
# for the rest of the hold-up; the feeder that finds it so raises its target (to 200 ms at most)
# and fills the device with that much silence before the music goes on.
REFILL_MOST = 0.2
# The music's own runs of zeros in its first seconds (few voices) last up to about 1.4 ms; a
# device that ran dry is silent for a write (20 ms) or more.
EARLY_GAP = 220         # 5 ms


def zero_runs(a, start):
    """Runs of at least MIN_GAP exact zeros from index start on, as (index, length)."""
    runs, i, n = [], start, len(a)
    while i < n:
        if a[i] != 0:
            i += 1
            continue
        j = i
        while j < n and a[j] == 0:
            j += 1
        if j - i >= MIN_GAP:
            runs.append((i, j - i))
        i = j
    return runs


def stalls(ref):
    """The reference's runs of zeros once its tone began, without one still open at its end."""
    first = next((i for i, v in enumerate(ref) if v != 0), None)
    if first is None:
        return []
    return [(i, n) for i, n in zero_runs(ref, first) if i + n < len(ref)]


def classify(show_gaps, ref_gaps, tolerance):
    """For each of the show's gaps (start, length in seconds), the first reference gap on the
    same time line that it overlaps once that is widened by tolerance either way, or None."""
    found = []
    for start, length in show_gaps:
        found.append(next((r for r in ref_gaps
                           if start <= r[0] + r[1] + tolerance and start + length >= r[0] - tolerance), None))
    return found


def holdups(held):
    """The frame loop's hold-ups by the machine, from its sleeps as (seconds, machine's share since
    the sleep before): (start, length) of each stretch between two sleeps that lasted at least
    HOLDUP_LEAST with at most OWN_LIMIT of it not the machine's."""
    found = []
    for (t0, _), (t1, machine) in zip(held, held[1:]):
        if t1 - t0 >= HOLDUP_LEAST and t1 - t0 - machine <= OWN_LIMIT:
            found.append((t0, t1 - t0))
    return found


def threads_held(held_any, start, end, tolerance):
    """How long the machine held the show's threads from start to end, widened by tolerance either
    way: over the frames in it, the sum of the most it held any one thread in each (a thread's
    wait for a core is counted when it gets one, at the end of the wait), leaving out the frames in
    which that was under HELD_FLOOR: the ordinary waits of a busy machine, which over a long
    stretch add up to as much as a real hold-up."""
    return sum(d for t, d in held_any if start - tolerance <= t <= end + tolerance and d >= HELD_FLOOR)


def stall_before(t, ref_gaps, window):
    """The latest reference gap that ended within window seconds before t (or overlaps t), or None."""
    before = [r for r in ref_gaps if r[0] <= t and t - (r[0] + r[1]) <= window]
    return before[-1] if before else None


def music_return(audio, t0, since, opened):
    """How the music came back to a server that began to serve at `since` (monotonic seconds),
    in a capture of it that began at t0, the show's device having been opened again at `opened`
    (or None): (index of the first sound or None, problems)."""
    first = next((i for i, v in enumerate(audio) if v != 0), None)
    if first is None:
        return None, ["the music did not come back"]
    problems = []
    if first == 0:
        problems.append("the music was already playing when the capture began (%.3f s after the server's start):"
                        " its return is not seen" % (t0 - since))
    if opened is None:
        problems.append("the show's device was not opened again (no configuration in the frame log)")
    else:
        if opened - since > REOPEN_LIMIT:
            problems.append("the show's device was opened again %.3f s after the server's start" % (opened - since))
        if t0 + first / RATE - opened > RETURN_LIMIT:
            problems.append("the music came back %.3f s after the show's device was opened again"
                            % (t0 + first / RATE - opened))
    entry = audio[first:first + RAMP_SAMPLES]
    if max(abs(v) for v in entry) > RAMP_LIMIT:
        problems.append("the music came back cut, not ramped in (its first samples %s)" % list(entry))
    return first, problems


def parse_log(lines):
    """The frame log's sleeps and puts as (kind, seconds), the device buffers as (seconds, frames),
    the underruns' times, the sound queued at the device as (seconds, frames) and, for the sleeps
    that give them, the machine's share of the frame loop's time since the sleep before and the
    most of it of any one of the show's threads, each as (seconds, seconds)."""
    events, buffers, underruns, queued, held, held_any = [], [], [], [], [], []
    for line in lines:
        fields = line.split()
        if not fields:
            continue
        kind, t = fields[0], float(fields[1])
        if kind in ("S", "P"):
            events.append((kind, t))
            if kind == "S" and len(fields) > 2:
                held.append((t, int(fields[2]) / 1e6))
            if kind == "S" and len(fields) > 3:
                held_any.append((t, int(fields[3]) / 1e6))
        elif kind == "L":
            buffers.append((t, int(fields[2])))
        elif kind == "U":
            underruns.append(t)
        elif kind == "D":
            queued.append((t, int(fields[2])))
    return events, buffers, underruns, queued, held, held_any


def main():
    args, check, ref_path, cap_end, since = [], False, None, None, None
    argv = sys.argv[1:]
    while argv:
        a = argv.pop(0)
        if a == "--check":
            check = True
        elif a == "--ref" and argv:
            ref_path = argv.pop(0)
        elif a == "--end" and argv:
            cap_end = float(argv.pop(0))
        elif a == "--restart" and argv:
            since = float(argv.pop(0))
        else:
            args.append(a)
    if len(args) != 2 or (since is not None and cap_end is None):
        print("usage: heard.py CAPTURE.raw FRAMELOG [--ref REFERENCE.raw] [--end SECONDS] [--restart SINCE]"
              " [--check] (--restart needs --end)", file=sys.stderr)
        sys.exit(2)
    audio = array.array("h")
    with open(args[0], "rb") as f:
        audio.frombytes(f.read())
    with open(args[1]) as f:
        events, buffers, underruns, queued, held, held_any = parse_log(f)
    ref = array.array("h")
    if ref_path:
        with open(ref_path, "rb") as f:
            ref.frombytes(f.read())
    problems = []

    # Scenes: the frames (one put and one sleep each) between fades; changes: from the last
    # sleep before a fade to the first after it. The put just before that first sleep is the
    # new scene's first frame.
    scenes, changes = [], []
    current, pending, last_sleep = [], [], None
    for kind, t in events:
        if kind == "P":
            pending.append(t)
            continue
        if len(pending) >= FADE_PUTS and last_sleep is not None:
            scenes.append(current)
            changes.append((last_sleep, t))
            current = pending[-1:]
        else:
            current.extend(pending)
        pending, last_sleep = [], t
    scenes.append(current + pending)

    sleeps = [t for kind, t in events if kind == "S"]
    if len(sleeps) <= FIRST_PATTERN_FRAME:
        print("heard: the frame log holds only %d frames" % len(sleeps))
        sys.exit(1)
    music = sleeps[FIRST_PATTERN_FRAME] + LATENCY
    if since is None:
        first = next((i for i, v in enumerate(audio) if v != 0), None)
        if first is None:
            print("heard: nothing but silence")
            sys.exit(1 if check else 0)
        t0 = music - first / RATE
        judge_from = music + SETTLE
        print("heard: %.1f s captured, music from %.2f s" % (len(audio) / RATE, first / RATE))
    else:
        t0 = cap_end - len(audio) / RATE
        opened = next((t for t, _ in buffers if t >= since), None)
        first, wrong = music_return(audio, t0, since, opened)
        print("heard: %.1f s captured of a server that began to serve %.2f s into the music, the capture %.3f s"
              " after it began" % (len(audio) / RATE, since - music, t0 - since))
        print("the show's device opened again %s" % ("%.3f s after the server's start" % (opened - since)
                                                      if opened is not None else "not at all"))
        if first is None:
            print("PROBLEM: " + wrong[0])
            sys.exit(1 if check else 0)
        print("the music came back %.3f s after the server's start, its first samples %s"
              % (t0 + first / RATE - since, list(audio[first:first + RAMP_SAMPLES])))
        problems.extend(wrong)
        judge_from = t0 + first / RATE
    end = t0 + len(audio) / RATE

    # The machine's stalls on the capture's time line (seconds from its start).
    if ref_path:
        offset = len(audio) - len(ref)
        ref_gaps = [((i + offset) / RATE, n / RATE) for i, n in stalls(ref)]
        print("machine stalls (silences of the reference tone, %.1f s recorded, %.0f ms shorter than the capture): %d%s"
              % (len(ref) / RATE, offset / RATE * 1000, len(ref_gaps),
                 "".join("\n  at %.3f s: %.1f ms" % (t, d * 1000) for t, d in ref_gaps)))
    else:
        ref_gaps = []
        print("machine stalls: not known (no reference recorded); every gap counts as the show's")
    # The frame loop's hold-ups by the machine, on the same time line: tied at the capture's end
    # where that is known, closer than the music's start (whose first notes may rise from silence).
    tied = t0 if cap_end is None else cap_end - len(audio) / RATE
    held_up = [(t - tied, d) for t, d in holdups(held) if tied <= t <= tied + len(audio) / RATE]
    if held:
        print("the frame loop held up by the machine (a frame %.0f ms late or more, all but %.0f ms of it the"
              " machine's): %d%s" % (HOLDUP_LEAST * 1000, OWN_LIMIT * 1000, len(held_up),
                                     "".join("\n  at %.3f s: %.1f ms" % (t, d * 1000) for t, d in held_up[:10])))
    else:
        print("the frame loop held up by the machine: not known (the frame log does not say)")
    threads_any = [(t - tied, d) for t, d in held_any]
    if held_any:
        long_held = [(t, d) for t, d in threads_any if d >= HOLDUP_LEAST and 0 <= t <= len(audio) / RATE]
        print("a thread of the show's held up by the machine (%.0f ms or more between two frames): %d%s"
              % (HOLDUP_LEAST * 1000, len(long_held),
                 "".join("\n  by %.3f s: %.1f ms" % (t, d * 1000) for t, d in long_held[:10])))

    # Gaps from the judged start on; before the first 45 s of music (after a restart) only long ones.
    gaps = [(start, length) for start, length in zero_runs(audio, max(first, int((judge_from - t0) * RATE), 1))
            if start + length < len(audio) and (t0 + start / RATE >= music + SETTLE or length >= EARLY_GAP)]
    machine = classify([(s / RATE, n / RATE) for s, n in gaps], ref_gaps, STALL_TOLERANCE)
    # A frame loop held up runs the stream short, and the sound then fades out and in: a ramped gap.
    loop = classify([(s / RATE, n / RATE) for s, n in gaps], held_up, STALL_TOLERANCE)
    inside, unramped, pauses, excused, offsets = [], 0, [], [], []
    for (start, length), stall, hold in zip(gaps, machine, loop):
        t = t0 + start / RATE
        d = length / RATE
        prev, nxt = audio[start - 1], audio[start + length]
        ramped = abs(prev) <= RAMP_LIMIT and abs(nxt) <= RAMP_LIMIT
        change = next((c for c in changes if c[0] - SLACK <= t <= c[1] + SLACK), None)
        wrong = []
        if change is None:
            wrong.append("gap of %.1f ms inside a scene at %.3f s (samples %d, %d next to it)"
                         % (d * 1000, t - t0, prev, nxt))
        else:
            pauses.append((t - t0, d, change[1] - change[0]))
            if cap_end is not None:
                # The new scene's first block is heard where the pause ends: from its frame
                # (the first sleep after the fade) to there is how far the sound follows.
                offsets.append(cap_end - (len(audio) - start - length) / RATE - change[1])
            if not ramped:
                wrong.append("pause at %.3f s is cut, not ramped (samples %d and %d next to it)" % (t - t0, prev, nxt))
            if d > change[1] - change[0] + 0.1:
                wrong.append("pause at %.3f s lasts %.0f ms, the scene change %.0f ms"
                             % (t - t0, d * 1000, (change[1] - change[0]) * 1000))
        if stall is None and change is not None and ramped and wrong:
            stall = stall_before(start / RATE, ref_gaps, RESTORE_WINDOW)
        took = threads_held(threads_any, start / RATE, (start + length) / RATE, STALL_TOLERANCE)
        why = ("reference: %.1f ms at %.3f s" % (stall[1] * 1000, stall[0]) if stall is not None else
               "the frame loop held up %.1f ms at %.3f s" % (hold[1] * 1000, hold[0]) if hold is not None and ramped
               else "the show's threads held up %.1f ms around it" % (took * 1000)
               if held_any and took >= HOLDUP_LEAST and d <= took + REFILL_MOST else None)
        if held_any:
            wrong = [w + "; the machine held the show's threads %.1f ms around it" % (took * 1000) for w in wrong]
        if why is not None:
            if wrong or not ramped:
                excused.append((t - t0, d, "at a scene change" if change else "inside a scene", ramped, why))
            continue
        unramped += 0 if ramped else 1
        if change is None:
            inside.append(t - t0)
        problems.extend(wrong)

    judged = max(0.0, end - max(judge_from, t0))
    in_scenes = judged - sum(min(c[1], end) - max(c[0], judge_from) for c in changes
                             if c[1] > judge_from and c[0] < end)
    minutes = max(in_scenes, 1e-9) / 60
    print("judged: %.1f s %s, %.1f s of it inside scenes" % (
        judged, "after the first %.0f s of music" % SETTLE if since is None else
        "from the music's return (gaps of %.0f ms or more before the first %.0f s of music)"
        % (EARLY_GAP / RATE * 1000, SETTLE), in_scenes))
    print("the show's gaps at the machine's stalls (not judged): %d%s" % (
        len(excused), "".join("\n  at %.3f s: %.1f ms %s%s (%s)" % (t, d * 1000, where, "" if ramped else ", cut", why)
                              for t, d, where, ramped, why in excused)))
    print("the show's own underruns inside scenes: %d (%.2f per minute)" % (len(inside), len(inside) / minutes))
    print("the show's own clicks (silence entered or left without a ramp): %d (%.2f per minute)"
          % (unramped, unramped / minutes))
    print("scene changes judged: %d; pauses at them: %d%s" % (
        sum(1 for c in changes if c[0] > judge_from and c[1] < end), len(pauses),
        "".join("\n  at %.2f s: %.0f ms (change %.0f ms)" % (t, d * 1000, c * 1000) for t, d, c in pauses)))

    if offsets:
        print("picture-to-sound offset at the pauses (a scene's first frame to its sound): %s ms"
              % ", ".join("%.0f" % (o * 1000) for o in offsets))

    # What the program itself saw of its device.
    if buffers:
        largest = max(frames for _, frames in buffers)
        print("the show's device buffer: %.1f ms at the start, %.1f ms at most, set %d times" % (
            buffers[0][1] / RATE * 1000, largest / RATE * 1000, len(buffers)))
    else:
        print("the show's device buffer: not logged (no sound device configured)")
    if queued:
        # The first ten seconds of music show the start target, before any stall raised it.
        early = sorted(f for t, f in queued if music <= t <= music + 10) or [queued[0][1]]
        print("sound queued at the device: %.0f ms at the start (the most each second, median of the first"
              " 10 s of music), %.0f ms at most" % (early[len(early) // 2] / RATE * 1000,
                                                    max(f for _, f in queued) / RATE * 1000))
    # The end plays out what is queued and lets the device run dry: not an underrun.
    last = events[-1][1] if events else 0
    underruns = [u for u in underruns if u <= last]
    print("underruns the show saw: %d%s" % (len(underruns), "".join(
        "\n  at %.3f s" % (u - t0) for u in underruns)))

    for puts in scenes:
        if len(puts) >= 1400:
            n, span = len(puts), puts[-1] - puts[0]
            print("vector scene: %d frames in %.3f s, %.3f ms a frame (%.3f frames per second)" % (
                n, span * n / (n - 1), span / (n - 1) * 1000, (n - 1) / span))
            break
    if problems:
        print("\n".join("PROBLEM: " + p for p in problems))
    sys.exit(1 if check and problems else 0)


if __name__ == "__main__":
    main()
