#!/usr/bin/env python3
"""The sound-server test's rule for telling the machine's stalls from the show's own gaps, and
the reading of what it is given (tools/heard.py)."""
import array
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import heard  # noqa: E402


class ClassifyTest(unittest.TestCase):
    def test_cases(self):
        tol = 0.3
        # (name, the show's gaps, the reference's gaps, the reference gap each show gap is laid to)
        cases = [
            ("gap in both", [(10.0, 0.1)], [(10.02, 0.1)], [(10.02, 0.1)]),
            ("gap in the show only", [(10.0, 0.1)], [], [None]),
            ("gap in the reference only", [], [(10.0, 0.1)], []),
            ("show's gap overlaps the reference's partly", [(10.05, 0.2)], [(10.0, 0.1)], [(10.0, 0.1)]),
            ("show's gap ends within the tolerance before", [(9.5, 0.21)], [(10.0, 0.1)], [(10.0, 0.1)]),
            ("show's gap starts within the tolerance after", [(10.39, 0.01)], [(10.0, 0.1)], [(10.0, 0.1)]),
            ("show's gap ends just outside the tolerance before", [(9.5, 0.19)], [(10.0, 0.1)], [None]),
            ("show's gap starts just outside the tolerance after", [(10.41, 0.01)], [(10.0, 0.1)], [None]),
            ("a long gap of the show spans a short stall", [(9.0, 2.0)], [(10.0, 0.001)], [(10.0, 0.001)]),
            ("several gaps, each laid to its own stall or none",
             [(5.0, 0.1), (20.0, 0.05), (30.0, 0.2), (47.4, 0.15)],
             [(4.9, 0.08), (25.0, 0.1), (47.43, 0.12)],
             [(4.9, 0.08), None, None, (47.43, 0.12)]),
        ]
        for name, show, ref, expected in cases:
            with self.subTest(name):
                self.assertEqual(heard.classify(show, ref, tol), expected)


class StallsTest(unittest.TestCase):
    def test_cases(self):
        tone = [1000, -1000] * 20
        # (name, the reference recording, its stalls as (index, length))
        cases = [
            ("silence before the tone began is no stall", [0] * 100 + tone, []),
            ("a run one short of the least gap", tone + [0] * (heard.MIN_GAP - 1) + tone, []),
            ("a run of the least gap", tone + [0] * heard.MIN_GAP + tone, [(40, heard.MIN_GAP)]),
            ("a run still open at the end", tone + [0] * 100, []),
            ("nothing but silence", [0] * 100, []),
            ("two stalls", [0] * 5 + tone + [0] * 30 + tone + [0] * 40 + tone, [(45, 30), (115, 40)]),
        ]
        for name, samples, expected in cases:
            with self.subTest(name):
                self.assertEqual(heard.stalls(array.array("h", samples)), expected)


class StallBeforeTest(unittest.TestCase):
    def test_cases(self):
        # (name, time of an overlong pause, the reference's gaps, the stall it is laid to)
        cases = [
            ("a stall 20 s before", 50.0, [(30.0, 0.1)], (30.0, 0.1)),
            ("the latest of two", 50.0, [(20.0, 0.1), (40.0, 0.05)], (40.0, 0.05)),
            ("a stall longer ago than the window", 50.0, [(10.0, 0.1)], None),
            ("a stall after the pause", 50.0, [(50.5, 0.1)], None),
            ("no stall", 50.0, [], None),
        ]
        for name, t, ref, expected in cases:
            with self.subTest(name):
                self.assertEqual(heard.stall_before(t, ref, 35.0), expected)


class MusicReturnTest(unittest.TestCase):
    def test_cases(self):
        rate = heard.RATE
        ramp = [1, 3, 8, 20, 40, 60, 64, 64] + [500, -500] * 40
        cut = [3000, -3000] * 40
        # (name, capture, its start, the server's start, the device's reopening, the problems'
        # beginnings); the capture begins at 10 s, the server at 10.1 s.
        cases = [
            ("back ramped in, in time", [0] * int(0.9 * rate) + ramp, 10.0, 10.1, 10.75, []),
            ("back cut", [0] * int(0.9 * rate) + cut, 10.0, 10.1, 10.75, ["the music came back cut"]),
            ("the device opened too late", [0] * int(1.5 * rate) + ramp, 10.0, 10.1, 11.4,
             ["the show's device was opened again 1.300 s"]),
            ("the music too long after the opening", [0] * int(1.5 * rate) + ramp, 10.0, 10.1, 10.9,
             ["the music came back 0.600 s"]),
            ("already playing when the capture began", ramp, 10.0, 9.5, 9.8, ["the music was already playing"]),
            ("the device not opened again", [0] * 100 + ramp, 10.0, 10.1, None, ["the show's device was not opened"]),
            ("silence", [0] * 1000, 10.0, 10.1, 10.5, ["the music did not come back"]),
        ]
        for name, audio, t0, since, opened, expected in cases:
            with self.subTest(name):
                _, problems = heard.music_return(array.array("h", audio), t0, since, opened)
                self.assertEqual(len(problems), len(expected), problems)
                for p, e in zip(problems, expected):
                    self.assertTrue(p.startswith(e), p)


class HoldupsTest(unittest.TestCase):
    def test_cases(self):
        # (name, the sleeps as (seconds, the machine's share since the sleep before), the hold-ups)
        cases = [
            ("steady frames", [(1.0, 0.0), (1.02, 0.001), (1.04, 0.0)], []),
            ("a frame 80 ms late, the machine's", [(1.0, 0.0), (1.1, 0.08), (1.12, 0.0)], [(1.0, 0.1)]),
            ("as late, the program's own work", [(1.0, 0.0), (1.1, 0.0), (1.12, 0.0)], []),
            ("the program's own part just within the limit", [(1.0, 0.0), (1.1, 0.061)], [(1.0, 0.1)]),
            ("the program's own part just over it", [(1.0, 0.0), (1.1, 0.059)], []),
            ("the machine's share in a frame not late enough", [(1.0, 0.0), (1.039, 0.039)], []),
            ("the share of the stretch after, not before", [(1.0, 0.0), (1.1, 0.0), (1.12, 0.1)], []),
            ("one sleep only", [(1.0, 0.5)], []),
        ]
        for name, held, expected in cases:
            with self.subTest(name):
                found = heard.holdups(held)
                self.assertEqual(len(found), len(expected), found)
                for (t, d), (et, ed) in zip(found, expected):
                    self.assertAlmostEqual(t, et)
                    self.assertAlmostEqual(d, ed)


class ParseLogTest(unittest.TestCase):
    def test_kinds_are_kept_apart(self):
        lines = ["S 1.000000000 0\n", "L 1.000100000 1764\n", "P 1.010000000\n", "U 2.500000000\n", "\n",
                 "S 1.020000000 12500 90000\n", "L 2.600000000 4410\n", "D 3.000000000 2205\n",
                 "S 1.040000000\n"]
        events, buffers, underruns, queued, held, held_any = heard.parse_log(lines)
        self.assertEqual(events, [("S", 1.0), ("P", 1.01), ("S", 1.02), ("S", 1.04)])
        self.assertEqual(buffers, [(1.0001, 1764), (2.6, 4410)])
        self.assertEqual(underruns, [2.5])
        self.assertEqual(queued, [(3.0, 2205)])
        self.assertEqual(held, [(1.0, 0.0), (1.02, 0.0125)])
        self.assertEqual(held_any, [(1.02, 0.09)])


class WholeRunTest(unittest.TestCase):
    """heard.py --check over a made-up run: one scene of frames every 20 ms from 100 s on, music
    from the intro's 160th frame (103.3 s on the log's clock) for 60 s, and one gap in it 50 s in,
    where the sound thread was held up."""

    def judge(self, gap, held_any):
        rate = heard.RATE
        audio = array.array("h", [1000, -1000] * (30 * rate))
        start = 50 * rate
        audio[start:start + gap] = array.array("h", [0] * gap)
        t0 = 100.0 + 0.02 * heard.FIRST_PATTERN_FRAME + heard.LATENCY
        lines = []
        for i in range(4000):
            t = 100.0 + 0.02 * i
            lines.append("P %.9f\n" % (t - 0.01))
            if held_any is None:
                lines.append("S %.9f 0\n" % t)
            else:
                # The held thread's wait is counted at the first sleep after the gap; every other frame
        # has the ordinary waits of a busy machine, 4 ms.
                end = t0 + (start + gap) / rate
                lines.append("S %.9f 0 %d\n" % (t, held_any * 1000 if end <= t < end + 0.02 else 4000))
        with tempfile.TemporaryDirectory() as scratch:
            capture, log = os.path.join(scratch, "heard.raw"), os.path.join(scratch, "frames.log")
            with open(capture, "wb") as f:
                f.write(audio.tobytes())
            with open(log, "w") as f:
                f.writelines(lines)
            run = subprocess.run([sys.executable, heard.__file__, capture, log, "--end",
                                  "%.6f" % (t0 + len(audio) / rate), "--check"], capture_output=True, text=True)
        return run.returncode, run.stdout

    def test_cases(self):
        rate = heard.RATE
        # (name, the gap's length in samples, the most the machine held a thread of the show's
        # around it in ms, or None where the log does not say, whether the run passes)
        cases = [
            ("a gap, nothing held", int(0.131 * rate), 0, False),
            ("a gap, a thread held longer", int(0.131 * rate), 180, True),
            # The feeder that finds its device run dry fills it with up to 200 ms of silence.
            ("a gap within the hold-up and the most refill", int(0.34 * rate), 150, True),
            ("a gap longer than the hold-up and the most refill", int(0.36 * rate), 150, False),
            ("a short gap, a thread held under the least hold-up", 440, 39, False),
            ("a short gap, a thread held the least hold-up", 440, 40, True),
            ("a gap, a log that does not say", int(0.131 * rate), None, False),
        ]
        for name, gap, held, passes in cases:
            with self.subTest(name):
                status, out = self.judge(gap, held)
                self.assertEqual(status == 0, passes, out)
                self.assertIn("inside a scene", out)


if __name__ == "__main__":
    unittest.main()
