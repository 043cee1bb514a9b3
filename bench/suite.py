#!/usr/bin/env python3
"""Mernot's benchmark suite: start-up, load and save, idle and scrolling cost, memory.

Started by bench/run, which builds the program and the tools and starts an X server of the
suite's own. Each figure is measured against a reference in the same run, alternating with
it where the two could drift apart, and is reported as a ratio next to its target.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

from record import loadavg, machine_lines, write_markdown
from report import (COUNTED_SIZES, CUT_LOAD_BYTES, FLOOR_SIZES, LONG_LINE_BYTES, LONG_LINES,
                    NOTES_SIZES, SPARSE_BYTES, STORE_BYTES, cut_load_rows, idle_rows,
                    instruction_rows, scroll_rows, sole_client_rows, sparse_rows, start_up_rows,
                    store_rows, text_table)


# The sheet's viewport, whose pixels decide when the window first shows the notes as they
# stay (x, y, width, height).
VIEWPORT = "5,12,97,64"
# Notes at which each key, pressed as soon as the window maps, is timed to when it shows:
# one that moves the sheet and one that breaks the line. A letter typed at the caret, after
# the last line, shows far below the viewport, where no screen sees it.
KEY_SIZES = ["10 KB", "1 MB", "20 MB", "1000000 lines"]
KEYS = ["Down", "Return"]

# What moves in the window (x, y, width, height): the visible sheet above the marquee
# strip, and the strip. The sheet's viewport is rows 12 to 75 between x 5 and 101.
MOVING_AREAS = ["sheet=5,12,97,45", "strip=0,57,120,19"]
IDLE_AREAS = ["sheet=5,12,97,64"]

# Window positions of what the suite clicks.
PLAY = (16, 89)
STOP = (40, 89)
NAME_LABEL = (96, 90)
SHEET = (50, 40)

HOLD_AFTER_MAP = 0.5  # seconds a window stays up after its first paint, before it is killed
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class FreshXServer:
    """An X server of its own (scripts/xvfb.sh --resets) that, as one that xinit starts,
    resets whenever its last client leaves. Entered, it gives its display name once it takes
    clients; left, it ends."""

    SCRIPT = Path(__file__).resolve().parent.parent / "scripts" / "xvfb.sh"

    def __enter__(self):
        self.server = subprocess.Popen(["bash", str(self.SCRIPT), "1280x1024", "--resets"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
        display = self.server.stdout.readline().strip()
        if not display:
            self.server.kill()
            sys.exit("bench: a fresh Xvfb did not start")
        return f":{display}"

    def __exit__(self, *exception):
        self.server.terminate()
        self.server.wait()
        self.server.stdout.close()


@dataclass
class Running:
    process: subprocess.Popen
    map_ms: float
    paint_ms: float
    window: str
    pid: int
    settled: tuple = ()  # what time_to_window reports after the map: "settled", "typed"


class Suite:
    def __init__(self, options):
        self.tools = Path(options.tools).resolve()
        self.program = Path(options.program).resolve()
        self.data = Path(options.data).resolve()
        self.rounds = options.rounds
        self.cpu_seconds = options.cpu_seconds
        self.data.mkdir(parents=True, exist_ok=True)
        self.log = open(self.data / "programs.log", "w")

    # --- starting and ending programs -------------------------------------------------------

    def launch(self, command, folder, settled=(), any_window=False, join_late=False,
               environment=None):
        """Starts command in folder and returns once its window is mapped and painted (with
        any_window, its first window of any size). settled: time_to_window's options for the
        time to the settled picture. join_late: time_to_window connects to the X server only
        after the program. environment: variables to change."""
        which = ["--any-size"] if any_window else []
        which += ["--join-late"] if join_late else []
        process = subprocess.Popen(
            [str(self.tools / "time_to_window"), "-C", str(folder), *which, *settled, *command],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log, text=True,
            env={**os.environ, **(environment or {})})
        words = process.stdout.readline().split()
        if len(words) != 5 or words[0] != "map":
            process.wait()
            sys.exit(f"bench: {command[0]} showed no window; see {self.data / 'programs.log'}")
        reports = ("settled", "typed") if "--type" in settled else ("settled",) if settled else ()
        return Running(process, float(words[1]), float(words[2]), words[3], int(words[4]),
                       reports)

    @staticmethod
    def finish(running):
        """Ends a started program; returns its peak resident size in MB and, when it was
        launched for them, the times in ms to its settled picture and to the picture that
        shows a typed key ("settled" and "typed", -1 when not measured)."""
        times = {"settled": -1, "typed": -1}
        for report in running.settled:
            words = running.process.stdout.readline().split()
            if words and words[0] == report:
                times[report] = float(words[1])
        running.process.stdin.close()
        words = running.process.stdout.read().split()
        running.process.wait()
        # The program was killed: the journal of what was typed goes, so that the next start
        # is one like the first and shows no box of what it finds.
        shutil.rmtree(Path(os.environ["XDG_STATE_HOME"]) / "mernot", ignore_errors=True)
        rss = int(words[words.index("rss") + 1]) / 1024
        return (rss, times) if running.settled else rss

    def run_window(self, command, folder, action=None):
        """Times, in ms, to the map, the first paint and the first paint of the settled
        viewport (with action ["--key", name]: the paint that shows that key pressed at the
        map), the peak RSS in MB, and with action ["--type"] the time until an "x" typed at
        the start of the sheet shows (else -1)."""
        settled = ["--settled", VIEWPORT] + (action or [])
        running = self.launch(command, folder, settled)
        if action != ["--type"]:
            time.sleep(HOLD_AFTER_MAP)
        rss, times = self.finish(running)
        return running.map_ms, running.paint_ms, times["settled"], rss, times["typed"]

    def count_instructions(self, name, command, folder):
        """Instructions the command executes until its window is mapped and painted, counted
        by callgrind: unlike times, the same on a busy machine as on a quiet one. The count
        is dumped as soon as the window is painted; the dump is ours, the program goes on."""
        dump = self.data / "callgrind" / name.replace(" ", "-")
        dump.parent.mkdir(exist_ok=True)
        for old in dump.parent.glob(dump.name + ".*"):
            old.unlink()
        # The program puts the notes before its first screen in right after its first paint;
        # the count stops before that, at the first piece.
        running = self.launch(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={dump}",
             "--dump-before=TMemo::loadPiece*", *command], folder)
        subprocess.run(["callgrind_control", "-d", str(running.pid)], check=True,
                       capture_output=True)
        first_dump = Path(f"{dump}.1")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if first_dump.exists() and "\ntotals:" in first_dump.read_text():
                break
            time.sleep(0.2)
        self.finish(running)
        totals = first_dump.read_text().split("\ntotals:", 1)[1].split()
        return int(totals[0])

    # --- inputs ------------------------------------------------------------------------------

    def make_notes(self, name, size, options=()):
        """A folder holding a fresh notes file of size bytes (make_notes' options)."""
        folder = self.data / f"notes-{name.replace(' ', '')}"
        folder.mkdir(exist_ok=True)
        subprocess.run([str(self.tools / "make_notes"), *options, str(size),
                        str(folder / "Mernot.dat")], check=True)
        return folder

    # --- measurements ------------------------------------------------------------------------

    def measure_start_up(self):
        """Time to window and peak RSS of the references and the program, in alternation."""
        folders = {name: self.make_notes(name, size) for name, size in NOTES_SIZES}
        reference = str(self.tools / "reference_window")
        cases = [("reference", [reference], self.data)]
        cases += [(f"{name} floor", [reference, "--sheet", str(folders[name] / "Mernot.dat")],
                   self.data) for name in FLOOR_SIZES]
        cases += [(name, [str(self.program)], folder) for name, folder in folders.items()]
        folders["1000000 lines"] = self.make_notes("1000000 lines", 4_000_000, ["--short"])
        cases += [(f"{name} key {key}", [str(self.program)], folders[name])
                  for name in KEY_SIZES for key in KEYS]
        cases += [(f"{kind} {size} line", [str(self.program)],
                   self.make_notes(f"line {kind} {size}", length + 2, ["--line", kind]))
                  for size, (length, _) in LONG_LINE_BYTES.items() for kind in LONG_LINES]
        def action(name):
            words = name.split()
            if len(words) > 1 and words[-2] == "key":
                return ["--key", words[-1]]
            return ["--type"] if words[-1] == "line" else None

        for name, command, folder in cases:  # warms the caches; not counted
            self.run_window(command, folder, action(name))
        figures = {name: {"map": [], "paint": [], "correct": [], "rss": [], "typed": []}
                   for name, _, _ in cases}
        for _ in range(self.rounds):
            for name, command, folder in cases:
                values = self.run_window(command, folder, action(name))
                for key, value in zip(("map", "paint", "correct", "rss", "typed"), values):
                    figures[name][key].append(value)
        return figures

    def measure_cut_load(self):
        """A file with more lines than a load takes: times to its box's first paint, and the
        peak RSS while the box shows."""
        folder = self.make_notes("cut load", CUT_LOAD_BYTES, ["--short"])
        figures = {"paint": [], "rss": []}
        for round_number in range(self.rounds + 1):  # the first warms the caches
            running = self.launch([str(self.program)], folder, any_window=True)
            time.sleep(HOLD_AFTER_MAP)
            rss = self.finish(running)
            if round_number > 0:
                figures["paint"].append(running.paint_ms)
                figures["rss"].append(rss)
        (folder / "Mernot.dat").unlink()  # made again by the next run: no need to keep 48 MB
        return figures

    def measure_sole_client(self):
        """Time to the first paint with 10 KB of notes on a fresh X server that, as under
        xinit, resets when its last client leaves: with the timing tool connected first, and
        with the program as the server's only client (the tool joins once it has connected),
        alternating, a new server each run."""
        folder = self.data / "notes-10KB"
        figures = {"shared": [], "sole": []}
        for round_number in range(self.rounds + 1):  # the first warms the caches
            for way in ("shared", "sole"):
                with FreshXServer() as display:
                    running = self.launch([str(self.program)], folder, join_late=way == "sole",
                                          environment={"DISPLAY": display})
                    time.sleep(HOLD_AFTER_MAP)
                    self.finish(running)
                if round_number > 0:
                    figures[way].append(running.paint_ms)
        return figures

    def measure_instructions(self):
        """Instructions to the painted window of the reference, the floor and the program."""
        reference = str(self.tools / "reference_window")
        notes = {name: self.data / f"notes-{name.replace(' ', '')}" for name, _ in NOTES_SIZES}
        cases = [("reference", [reference], self.data)]
        cases += [(f"{name} floor", [reference, "--sheet", str(notes[name] / "Mernot.dat")],
                   self.data) for name in FLOOR_SIZES]
        cases += [(name, [str(self.program)], notes[name]) for name in COUNTED_SIZES]
        return {name: self.count_instructions(name, command, folder)
                for name, command, folder in cases}

    def measure_store(self):
        """LoadNotes + SaveNotes of 20 MB against cp of the same file, in alternation."""
        folder = self.data / "store"
        folder.mkdir(exist_ok=True)
        source = folder / "source.dat"
        subprocess.run([str(self.tools / "make_notes"), str(STORE_BYTES), str(source)], check=True)
        target = folder / "Mernot.dat"
        runs = {"cp": lambda: self.time_commands(["cp", source, target]),
                "cp + fsync": lambda: self.time_commands(["cp", source, target], ["sync", target]),
                "store": lambda: self.time_store(source, target)}
        seconds = {kind: [] for kind in runs}
        for round_number in range(self.rounds):
            kinds = list(runs)
            for kind in kinds[round_number % 3:] + kinds[:round_number % 3]:
                target.unlink(missing_ok=True)
                seconds[kind].append(runs[kind]())
        target.unlink(missing_ok=True)
        small = folder / "small.dat"
        subprocess.run([str(self.tools / "make_notes"), str(10 << 10), str(small)], check=True)
        for name, notes in (("journal 10 KB", small), ("journal 20 MB", source)):
            seconds[name] = [self.time_journal(notes) for _ in range(self.rounds)]
        source.unlink()  # made again by the next run: no need to keep 20 MB
        small.unlink()
        return seconds

    def time_journal(self, notes):
        """The journal's first batch and the median of a key's batch, in seconds."""
        environment = dict(os.environ, XDG_STATE_HOME=str(self.data / "state"))
        result = subprocess.run([str(self.tools / "store_throughput"), "--journal", str(notes)],
                                check=True, capture_output=True, text=True, env=environment)
        figures = dict(line.split() for line in result.stdout.splitlines())
        return float(figures["first"]), float(figures["key"])

    def measure_sparse(self):
        """A 2 GiB sparse file loaded, kept as a copy and saved, both ways, against
        cp --sparse=always of it, in alternation."""
        source = self.data / "sparse.dat"
        with open(source, "wb") as file:
            file.truncate(SPARSE_BYTES)
            file.seek(SPARSE_BYTES)
            file.write(b"the end\r\n")
        copy = self.data / "sparse-copy.dat"
        runs = {"cp": lambda: self.time_commands(["cp", "--sparse=always", source, copy]),
                "rename": lambda: self.time_sparse("rename"),
                "in-place": lambda: self.time_sparse("in-place")}
        seconds = {kind: [] for kind in runs}
        for round_number in range(self.rounds):
            kinds = list(runs)
            for kind in kinds[round_number % 3:] + kinds[:round_number % 3]:
                copy.unlink(missing_ok=True)
                seconds[kind].append(runs[kind]())
        copy.unlink(missing_ok=True)
        source.unlink()
        return seconds

    def time_sparse(self, way):
        result = subprocess.run([str(self.tools / "store_throughput"), "--sparse",
                                 str(self.data / "sparse"), way],
                                check=True, capture_output=True, text=True)
        return float(result.stdout.split()[1])

    @staticmethod
    def time_commands(*commands):
        start = time.perf_counter()
        for command in commands:
            subprocess.run([str(word) for word in command], check=True)
        return time.perf_counter() - start

    def time_store(self, source, target):
        result = subprocess.run([str(self.tools / "store_throughput"), str(source), str(target)],
                                check=True, capture_output=True, text=True)
        figures = dict(line.split() for line in result.stdout.splitlines())
        return float(figures["load"]) + float(figures["save"])

    def measure_idle(self, command, folder):
        """CPU of a shown window left alone, and what it repaints meanwhile."""
        running = self.launch(command, folder)
        time.sleep(2)  # start-up work is over
        slices = self.watch_slices(running, IDLE_AREAS)
        self.finish(running)
        return slices

    def measure_scroll(self, folder):
        """CPU and repaints while the sheet scrolls at speed 11 under the running marquee, and
        the time the sheet takes from its top to its bottom, which checks the speed."""
        running = self.launch([str(self.program)], folder)
        time.sleep(1)
        self.xdotool("key", "--delay", "30", *["KP_Add"] * 10)
        self.click(running, NAME_LABEL)
        # At speed 11 the sheet reaches its bottom in about 11 s, so every slice starts it
        # again from the top; the clicks and keys fall between the slices.
        slices = self.watch_slices(running, MOVING_AREAS, before_each=self.restart_scroll)
        self.restart_scroll(running)
        # The watch starts within milliseconds of the click; the sheet's last move ends the run.
        check = self.watch_damage(running, 15000, MOVING_AREAS)
        self.finish(running)
        return slices, check["area"]["sheet"]["last_ms"] / 1000

    def restart_scroll(self, running):
        """Stops auto-scroll, brings the sheet back to its top with the Up key and starts it
        again. The back-to-top button would do it in one click, but its own move leaves Qt's
        X backing store copying its old place at every later flush, a copy that changes no
        pixel yet that the X server reports as damage."""
        self.click(running, STOP)
        self.click(running, SHEET)  # the sheet takes the keys
        self.xdotool("key", "--delay", "2", *["Up"] * 100)  # 97 reach the top from the bottom
        self.click(running, PLAY)

    def watch_slices(self, running, areas, before_each=None):
        """Cuts cpu_seconds into six slices; per slice the CPU share and the damage."""
        slices = []
        for _ in range(6):
            if before_each:
                before_each(running)
                time.sleep(0.3)  # the clicks' own repaints are over
            (exact, sampled), wall = self.cpu_seconds_used(running.pid), time.monotonic()
            damage = self.watch_damage(running, int(self.cpu_seconds * 1000 / 6), areas)
            exact_end, sampled_end = self.cpu_seconds_used(running.pid)
            slices.append({"cpu": exact_end - exact, "sampled": sampled_end - sampled,
                           "wall": time.monotonic() - wall, "damage": damage})
        return slices

    def watch_damage(self, running, milliseconds, areas):
        result = subprocess.run(
            [str(self.tools / "damage_watch"), running.window, str(milliseconds), *areas],
            check=True, capture_output=True, text=True)
        damage = {"area": {}}
        for line in result.stdout.splitlines():
            words = line.split()
            if words[0] == "area":
                damage["area"][words[1]] = {"pixels": int(words[2]), "frames": int(words[3]),
                                            "last_ms": float(words[4])}
            elif words[0] == "outside_box":
                damage["outside_box"] = words[1]
            else:
                damage[words[0]] = int(words[1])
        return damage

    @staticmethod
    def cpu_seconds_used(pid):
        """CPU time of the process so far, by two clocks: the scheduler's own count for every
        thread (nanoseconds, exact), and utime + stime (sampled at the clock tick, so a
        process that wakes with the timer is charged whole ticks now and then)."""
        exact = 0
        for task in Path(f"/proc/{pid}/task").iterdir():
            try:
                exact += int((task / "schedstat").read_text().split()[0])
            except (OSError, IndexError, ValueError):
                pass  # a thread that ended meanwhile
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return exact / 1e9, (int(fields[11]) + int(fields[12])) / CLOCK_TICKS

    def click(self, running, position):
        x, y = position
        self.xdotool("mousemove", "--window", running.window, str(x), str(y), "click", "1",
                     "mousemove", "0", "0")

    @staticmethod
    def xdotool(*arguments):
        subprocess.run(["xdotool", *arguments], check=True)


# --- the table -------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpu-seconds", type=float, default=60)
    parser.add_argument("--markdown", metavar="FILE")
    options = parser.parse_args()

    load_before = loadavg()
    suite = Suite(options)
    print("bench: start-up", file=sys.stderr)
    start_up = suite.measure_start_up()
    print("bench: cut load", file=sys.stderr)
    cut_load = suite.measure_cut_load()
    print("bench: the only client of a fresh X server", file=sys.stderr)
    sole_client = suite.measure_sole_client()
    print("bench: instructions", file=sys.stderr)
    counts = suite.measure_instructions()
    print("bench: store", file=sys.stderr)
    seconds = suite.measure_store()
    print("bench: sparse notes", file=sys.stderr)
    sparse = suite.measure_sparse()
    notes = suite.data / "notes-10KB"
    print("bench: idle", file=sys.stderr)
    idle = suite.measure_idle([str(suite.program)], notes)
    idle_floor = suite.measure_idle([str(suite.tools / "reference_window"), "--ticker"], notes)
    print("bench: auto-scroll", file=sys.stderr)
    scroll, to_bottom = suite.measure_scroll(notes)

    rows = start_up_rows(start_up) + cut_load_rows(cut_load, start_up)
    rows += sole_client_rows(sole_client)
    rows += instruction_rows(counts) + store_rows(seconds)
    rows += sparse_rows(sparse)
    rows += idle_rows(idle, idle_floor)
    rows += scroll_rows(scroll, to_bottom)
    print(text_table(rows))
    if options.markdown:
        write_markdown(options.markdown, rows, machine_lines(suite.data, load_before))
    return 0 if all(row.met is not False for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
