"""The benchmark suite's record: the rows of report.py as a markdown table, with the machine
they were measured on and how, written to docs/benchmarks.md."""

import os
import subprocess
from datetime import datetime, timezone
from pathlib import Path

from report import table_cells


def markdown_table(rows):
    cells = table_cells(rows)
    lines = ["| " + " | ".join(cells[0]) + " |", "|" + "---|" * len(cells[0])]
    lines += ["| " + " | ".join(line) + " |" for line in cells[1:]]
    return "\n".join(lines)


# --- the machine -----------------------------------------------------------------------------

def command_output(*command):
    try:
        result = subprocess.run(command, capture_output=True, text=True, check=False)
    except OSError:
        return ""
    return (result.stdout or result.stderr).strip()


def file_field(path, key):
    try:
        with open(path) as text:
            for line in text:
                if line.startswith(key):
                    return line.split(":", 1)[-1].split("=", 1)[-1].strip().strip('"')
    except OSError:
        pass
    return "unknown"


def machine_lines(data, load_before):
    root = Path(__file__).resolve().parent.parent
    commit = command_output("git", "-C", str(root), "rev-parse", "--short", "HEAD")
    # The suite's own files do not change the program.
    if command_output("git", "-C", str(root), "status", "--porcelain", "--", ".", ":!bench",
                      ":!docs"):
        commit += " with uncommitted changes"
    xserver = command_output("dpkg-query", "-W", "-f=${Version}", "xvfb")
    file_system = last_line(command_output("df", "--output=fstype", str(data)))
    device = last_line(command_output("df", "--output=source", str(data)))
    memory_gb = int(file_field("/proc/meminfo", "MemTotal").split()[0]) / (1 << 20)
    return [
        f"- Date: {datetime.now(timezone.utc):%Y-%m-%d %H:%M} UTC; program at commit {commit}",
        f"- CPU: {file_field('/proc/cpuinfo', 'model name')}, {os.cpu_count()} cores "
        f"(load average {load_before} before the run, {loadavg()} after)",
        f"- Memory: {memory_gb:.1f} GB",
        f"- System: {file_field('/etc/os-release', 'PRETTY_NAME')}, "
        f"Linux {os.uname().release}",
        f"- Toolkit: Qt {command_output('dpkg-query', '-W', '-f=${Version}', 'libqt6core6')}, "
        f"{command_output('g++', '-dumpfullversion')} (g++), Release build",
        f"- Display: Xvfb {xserver}, 1280 × 1024, no window manager",
        f"- Disk of the notes files: {file_system} on {device}",
    ]


def last_line(text):
    return text.splitlines()[-1] if text else "unknown"


def loadavg():
    with open("/proc/loadavg") as text:
        return " ".join(text.read().split()[:3])


METHOD = """\
- Surroundings: the suite's own Xvfb (1280 × 1024, no window manager), the Qt X platform,
  a private runtime folder and no session bus, the same for the references and the
  program. The program is the Release build of `./run`, built in `build-bench/`.
- Time to window: `bench/time_to_window` listens to the root window's substructure, forks
  and execs the program (the clock starts at the fork) and stops at the `MapNotify` of
  the 120 × 104 window. Time to first paint: the same clock, stopped at the first X damage
  report of that window (the tool watches every new top-level window from its creation).
  The reference is `bench/reference_window`, a frameless 120 × 104 Qt window with one
  `QLabel` line; it loads its font only when it first paints, after its map, where a text
  editor loads it before. `reference_window --sheet` is the same window as a bare
  `QPlainTextEdit` given the same notes with one `setPlainText`: the toolkit's own floor for
  a window holding that text. Each round runs every case once, in the same order, after a
  warm-up round that is not counted; ratios are of medians.
- Time to first correct paint: the tool keeps, for every damage report of the window after
  its map, the pixels of the sheet's viewport (x 5–101, y 12–75) as they are when the
  report arrives. Once the program has settled (its main thread has run less than 2 ms and
  the window has drawn nothing for 150 ms, read from `/proc/<pid>/schedstat`), the time is
  that of the first report whose viewport equals the viewport then. Time until a key shows:
  the same, with a Down key press and release sent to the window (`XSendEvent`) as soon as
  it is mapped: the Down key moves the sheet up one line once the program handles it,
  which it does only with the whole text in the sheet.
- Long lines: notes of one line of 100 KB and of 1 MB, of hexadecimal digits, where the sheet
  finds no break point and breaks anywhere at its edge, and of words. Besides the first correct paint, a key typed into the line: once the program has
  settled, Ctrl+Home and then "x" are sent (`XSendEvent`); the time runs from the "x" to the
  first report whose viewport equals the viewport once the program has settled again. The
  sheet lays out the whole line anew for every key typed into it.
- Peak RSS: `ru_maxrss` from `wait4`. Every started window is killed (SIGKILL) half a
  second after it has settled, so nothing it does on its way out is counted.
- Instructions: the reference and the floors with 10 KB and 1 MB, and the program with
  10 KB, 1 MB and 20 MB, once each under callgrind, counted from the start to a dump taken as soon as the window is first
  painted, or for the program, right before it appends the notes beyond its first screen
  after that paint (`--dump-before=TMemo::finishLoad*`). Unlike times, these do not depend
  on what else the machine is doing.
- Notes files: made by `bench/make_notes`, the same bytes every run: word-like lines with
  CR LF, exactly 10 KiB, 1, 10 and 20 MiB. Growth: the 20 MB median against the
  straight line through the 1 MB and 10 MB medians.
- Store: `bench/store_throughput` runs `LoadNotes` of the 20 MB file into its lines (the
  load sizes the text for the file itself) and `SaveNotes` of those lines, ended by CR LF
  again outside the timed parts, to a new file on the same disk. `SaveNotes` makes its file durable (it writes a
  temporary file, fsyncs it and renames it), so the reference it is held to is `cp` of the
  same file followed by `sync` of the copy (an fsync); plain `cp`, which leaves the copy in
  the page cache, is shown beside it. The three alternate, each writing a new file; the
  cache holds the source for all of them.
- Cut load: 48 MiB of two-letter lines (make_notes --short), 12 M of them; the load stops at
  its million lines and shows its box before the window. `time_to_window --any-size` times
  the fork to the box's first paint; the peak RSS while it shows is held to the one of the
  million short lines loaded whole and shown (the "1000000 lines" start).
- The only client of a fresh X server: each run starts an Xvfb of its own that resets when
  its last client leaves, as one that xinit starts (`scripts/xvfb.sh --resets`), and times
  the program with 10 KB of notes to its first paint. With another client: the timing tool
  connects first, as before every other start. As the only client: `time_to_window
  --join-late` connects once the kernel lists a connection to the server's socket, the
  program's, before its window exists. The two alternate; a connection the program opened
  and closed before its own would reset the server and show here (about 2 ×).
- Sparse notes: `bench/store_throughput --sparse` makes a `Mernot.dat` of 2 GiB that is all
  hole but its last line, then loads it (the load stops at its limit) and saves it with a
  line added, as a window does: the save keeps the file as a numbered copy first, a hard
  link where a new file takes its place, a copy that keeps the holes where the save writes
  in place (the file then has a second hard link). The reference is `cp --sparse=always` of
  the same file; they alternate.
- CPU: the scheduler's exact run time of all the program's threads (the first field of
  `/proc/<pid>/task/*/schedstat`), in six equal slices of the run; the ratio column is the
  whole run, min and max are slices. utime + stime from `/proc/<pid>/stat` is shown beside
  it: it is sampled at the 100 Hz clock tick (one tick is 0.017 % of a minute), and a
  process woken by a timer is charged whole ticks now and then.
- Idle: the program shows its window with 10 KB of notes, untouched; measured from 2 s
  after the map. `reference_window --ticker`, the QLabel window with a 100 ms timer that
  reads the time of day, is measured the same way: the toolkit's floor for ten ticks a
  second on this machine.
- Auto-scroll: keypad plus ten times (speed 11), a click on the name label (marquee on).
  At speed 11 the sheet reaches its bottom in about 11 s, so each slice starts with a click
  on stop, a click into the sheet, Up pressed 100 times (back to the top) and a click on
  play; the pointer then leaves the window and the slice starts 0.3 s later. The back-to-top
  button is not used: after it has moved, Qt's X backing store copies its old place to the
  window at every flush, which changes no pixel but is reported as damage. One more run is
  then timed from the play click to the sheet's last move, which checks the speed.
- Repaints: `bench/damage_watch` counts the X damage reports of the window: what the
  program puts on the screen, whatever drew it. A repaint is a burst of reports. The
  parts that move are the visible sheet above the marquee strip (x 5–101, y 12–56) and
  the strip (y 57–75); a pixel repainted anywhere else belongs to something that did not
  move (the box gives x,y,width,height around all such pixels)."""


def write_markdown(path, rows, machine):
    path = Path(path)
    kept = ""
    if path.exists():
        text = path.read_text()
        if "\n## Notes\n" in text:
            kept = text[text.index("\n## Notes\n") + 1:]
    parts = ["# Benchmarks", "",
             "Written by `bench/run --markdown` (see `bench/README.md`). Every figure is held to",
             "a reference measured in the same run: compare ratios, not times, across machines.",
             "",
             "## Machine", "", *machine, "", "## Results", "", markdown_table(rows), "",
             "## How it is measured", "", METHOD, ""]
    if kept:
        parts += [kept.rstrip(), ""]
    path.write_text("\n".join(parts))
