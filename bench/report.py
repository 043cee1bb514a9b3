"""The benchmark suite's report: the rows of figures against their targets, as a text table
or as the markdown record with the machine it ran on."""

import os
import re
import statistics
import subprocess
import time
from dataclasses import dataclass
from datetime import datetime, timezone
from pathlib import Path

NOTES_SIZES = [("10 KB", 10 << 10), ("1 MB", 1 << 20), ("10 MB", 10 << 20), ("20 MB", 20 << 20)]
# Sizes at which the toolkit's own floor for a window holding the notes is measured too.
FLOOR_SIZES = ["10 KB", "1 MB"]
# Sizes at which the program's instructions to its first paint are counted.
COUNTED_SIZES = ["10 KB", "1 MB", "20 MB"]
STORE_BYTES = 20 << 20  # the most a load takes is 22 MB
SPARSE_BYTES = 2 << 30  # a sparse notes file, all hole but its last line
MB = 1 << 20
# Travel of the sheet's top in one auto-scroll run: from its home 12 to where it is parked.
SHEET_TRAVEL = 12 - (-1224)
# The notes of one line as long as a load takes, of these kinds (make_notes --line).
LONG_LINES = {"hex": "without a break point (hexadecimal digits)", "words": "of words"}


@dataclass
class Row:
    figure: str
    samples: list  # the figure's runs, in its unit
    unit: str
    reference: str = ""
    ratio: str = ""
    target: str = ""
    met: bool | None = None



def median(samples):
    return statistics.median(samples)


def longest_line():
    """The longest line a load takes, in bytes: store::MaxLoadedLineBytes."""
    header = (Path(__file__).resolve().parent.parent / "store" / "load_notes.h").read_text()
    return int(re.search(r"MaxLoadedLineBytes = ([0-9']+);", header)[1].replace("'", ""))


def start_up_rows(figures):
    times = {name: figure["map"] for name, figure in figures.items()}
    reference_ms = median(times["reference"])
    rows = [Row("time to window, reference", times["reference"], "ms")]
    for name, _ in NOTES_SIZES:
        ratio = median(times[name]) / reference_ms
        rows.append(Row(f"time to window, {name} of notes", times[name], "ms",
                        f"{reference_ms:.1f} ms", f"{ratio:.2f} ×"))
        if name in FLOOR_SIZES:
            floor = times[f"{name} floor"]
            rows.append(Row(f"time to window, {name} in a bare QPlainTextEdit (toolkit floor)",
                            floor, "ms", f"{reference_ms:.1f} ms",
                            f"{median(floor) / reference_ms:.2f} ×"))
    # The line through the 1 MB and 10 MB points, and how far the 20 MB point is from it.
    one, ten, twenty = (median(times[name]) for name in ("1 MB", "10 MB", "20 MB"))
    on_line = ten + (ten - one) / 9 * 10
    off = twenty / on_line
    rows.append(Row("growth with notes size: 20 MB against the line through 1 and 10 MB",
                    [twenty], "ms", f"{on_line:.0f} ms on the line", f"{off:.2f} ×",
                    "within 1.2 ×", 1 / 1.2 <= off <= 1.2))
    return rows + paint_rows(figures) + correct_rows(figures) + key_rows(figures) + \
        long_line_rows(figures) + size_rows(figures)


def correct_rows(figures):
    """Time to the first correct paint: the first drawing after the map whose sheet viewport
    shows what it shows once the program has settled."""
    correct = {name: figure["correct"] for name, figure in figures.items()}
    reference_ms = median(correct["reference"])
    targets = {"10 KB": 1.1, "1 MB": 1.3, "20 MB": 2.0}
    rows = [Row("time to first correct paint, reference", correct["reference"], "ms")]
    for name, _ in NOTES_SIZES:
        for case, label in ((name, f"{name} of notes"),
                            (f"{name} floor", f"{name} in a bare QPlainTextEdit")):
            if case not in correct:
                continue
            ratio = median(correct[case]) / reference_ms
            limit = targets.get(case)
            rows.append(Row(f"time to first correct paint, {label}", correct[case], "ms",
                            f"{reference_ms:.1f} ms", f"{ratio:.2f} ×",
                            f"≤ {limit} ×" if limit else "", ratio <= limit if limit else None))
    return rows


def key_rows(figures):
    """A Down key sent as soon as the window maps: the time to the drawing that shows the
    sheet moved by it, which needs the whole text in the sheet first."""
    reference_ms = median(figures["reference"]["correct"])
    rows = []
    for case in (name for name in figures if name.endswith(" key")):
        samples = figures[case]["correct"]
        rows.append(Row(f"time until a key pressed at the map shows, {case[:-4]} of notes",
                        samples, "ms", f"{reference_ms:.1f} ms",
                        f"{median(samples) / reference_ms:.2f} ×"))
    return rows


def long_line_rows(figures):
    """Notes of one line as long as a load takes: the first correct paint, and an "x" typed
    at the line's start, from the key's sending to the paint that shows it."""
    reference_ms = median(figures["reference"]["correct"])
    rows = []
    for kind, description in LONG_LINES.items():
        case = figures[f"{kind} line"]
        label = f"one line of {longest_line():,} bytes {description}"
        ratio = median(case["correct"]) / reference_ms
        rows.append(Row(f"time to first correct paint, {label}", case["correct"], "ms",
                        f"{reference_ms:.1f} ms", f"{ratio:.2f} ×", "≤ 2.0 ×", ratio <= 2.0))
        typed = median(case["typed"])
        rows.append(Row(f"time until a key typed into {label} shows", case["typed"], "ms",
                        target="≤ 100 ms", met=typed <= 100))
    return rows


def paint_rows(figures):
    """Time to the first drawing into the window: the reference loads its font only then,
    after its map, while a text editor loads it before; this compares what the eye sees."""
    paints = {name: figure["paint"] for name, figure in figures.items()}
    reference_ms = median(paints["reference"])
    rows = [Row("time to first paint, reference", paints["reference"], "ms")]
    for name in FLOOR_SIZES:
        for case, label in ((name, f"{name} of notes"),
                            (f"{name} floor", f"{name} in a bare QPlainTextEdit")):
            ratio = median(paints[case]) / reference_ms
            rows.append(Row(f"time to first paint, {label}", paints[case], "ms",
                            f"{reference_ms:.1f} ms", f"{ratio:.2f} ×"))
    return rows


def size_rows(figures):
    sizes = {name: figure["rss"] for name, figure in figures.items()}
    reference_mb = median(sizes["reference"])
    rows = [Row("peak RSS, reference", sizes["reference"], "MB")]
    for name, _ in NOTES_SIZES:
        extra = median(sizes[name]) - reference_mb
        is_target = name == "10 KB"
        rows.append(Row(f"peak RSS, {name} of notes", sizes[name], "MB",
                        f"{reference_mb:.1f} MB", f"+{extra:.1f} MB",
                        "≤ +6 MB" if is_target else "", extra <= 6 if is_target else None))
    return rows


def instruction_rows(counts):
    reference = counts["reference"]
    rows = [Row("instructions to the painted window, reference", [reference / 1e6], "M")]
    for name in COUNTED_SIZES:
        cases = [(name, f"{name} of notes")]
        if name in FLOOR_SIZES:
            cases.append((f"{name} floor", f"{name} in a bare QPlainTextEdit"))
        for case, label in cases:
            rows.append(Row(f"instructions to the painted window, {label}",
                            [counts[case] / 1e6], "M", f"{reference / 1e6:.0f} M",
                            f"{counts[case] / reference:.2f} ×"))
    return rows


def store_rows(seconds):
    speeds = {kind: [STORE_BYTES / MB / s for s in runs] for kind, runs in seconds.items()}
    durable = median(speeds["cp + fsync"])
    cached = median(speeds["cp"])
    store = median(speeds["store"])
    return [
        Row("cp of 20 MB", speeds["cp"], "MB/s"),
        Row("cp of 20 MB, then fsync of the copy", speeds["cp + fsync"], "MB/s"),
        Row("LoadNotes + SaveNotes of 20 MB, store alone", speeds["store"], "MB/s",
            f"{durable:.0f} MB/s (cp + fsync)", f"{store / durable:.2f} ×", "≥ 0.5 ×",
            store / durable >= 0.5),
        Row("LoadNotes + SaveNotes of 20 MB, against cp without fsync", speeds["store"], "MB/s",
            f"{cached:.0f} MB/s (cp)", f"{store / cached:.2f} ×"),
    ]


def sparse_rows(seconds):
    milliseconds = {kind: [1000 * s for s in runs] for kind, runs in seconds.items()}
    cp = median(milliseconds["cp"])
    rows = [Row("cp --sparse=always of a 2 GiB sparse file", milliseconds["cp"], "ms")]
    for way, how in (("rename", "a new file takes its place"), ("in-place", "written in place")):
        keep = median(milliseconds[way])
        rows.append(Row(f"2 GiB sparse notes loaded, kept as a copy and saved, {how}",
                        milliseconds[way], "ms", f"{cp:.0f} ms (cp --sparse=always)",
                        f"{keep / cp:.2f} ×", "≤ 500 ms", keep <= 500))
    return rows


def cpu_percent(slices):
    return [100 * s["cpu"] / s["wall"] for s in slices]


def total_percent(slices, clock="cpu"):
    return 100 * sum(s[clock] for s in slices) / sum(s["wall"] for s in slices)


def per_second(slices, key):
    return [s["damage"][key] / s["wall"] for s in slices]


def idle_rows(slices, floor):
    total = total_percent(slices)
    return [Row("idle CPU, window shown", cpu_percent(slices), "% of a core",
                f"utime + stime: {total_percent(slices, 'sampled'):.2f} %",
                f"{total:.2f} %", "≤ 0.3 %", total <= 0.3),
            Row("idle CPU, bare Qt window with a 100 ms timer (toolkit floor)",
                cpu_percent(floor), "% of a core",
                f"utime + stime: {total_percent(floor, 'sampled'):.2f} %",
                f"{total_percent(floor):.2f} %"),
            Row("idle repaints", per_second(slices, "frames"), "per s")]


def scroll_rows(slices, to_bottom):
    total = total_percent(slices)
    outside = per_second(slices, "outside_pixels")
    boxes = sorted({s["damage"]["outside_box"] for s in slices if s["damage"]["outside_pixels"]})
    moving = [s["damage"]["pixels"] - s["damage"]["outside_pixels"] for s in slices]
    frames = [s["damage"]["frames"] for s in slices]
    return [
        Row("auto-scroll at speed 11 with the marquee, CPU", cpu_percent(slices), "% of a core",
            f"utime + stime: {total_percent(slices, 'sampled'):.2f} %", f"{total:.2f} %", "≤ 2 %",
            total <= 2),
        Row("auto-scroll repaints", per_second(slices, "frames"), "per s"),
        Row("auto-scroll, repainted pixels per repaint that moved",
            [m / f for m, f in zip(moving, frames) if f], "px"),
        Row("auto-scroll, repainted pixels per second that did not move", outside, "px/s",
            ("box " + " ".join(boxes)) if boxes else "", "", "0", max(outside) == 0),
        Row("auto-scroll, sheet from top to bottom", [to_bottom], "s",
            f"{SHEET_TRAVEL / 110:.1f} s at speed 11",
            f"{SHEET_TRAVEL / to_bottom / 10:.1f} px a tick"),
    ]


def format_number(value):
    return f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"


def table_cells(rows):
    header = ["figure", "median", "min", "max", "reference", "ratio", "target", "met"]
    cells = [header]
    for row in rows:
        met = {True: "yes", False: "NO", None: ""}[row.met]
        cells.append([row.figure, f"{format_number(median(row.samples))} {row.unit}",
                      format_number(min(row.samples)), format_number(max(row.samples)),
                      row.reference, row.ratio, row.target, met])
    return cells


def text_table(rows):
    cells = table_cells(rows)
    widths = [max(len(line[i]) for line in cells) for i in range(len(cells[0]))]
    return "\n".join("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip()
                     for line in cells)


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
- Long lines: notes of one line as long as a load takes (`store::MaxLoadedLineBytes`), of
  hexadecimal digits, where the sheet finds no break point and breaks at its edge, and of
  words. Besides the first correct paint, a key typed into the line: once the program has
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
