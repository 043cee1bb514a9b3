"""The benchmark suite's report: the rows of figures against their targets, and the text
table of them. The markdown record with the machine it ran on is in record.py."""

import statistics
from dataclasses import dataclass

NOTES_SIZES = [("10 KB", 10 << 10), ("1 MB", 1 << 20), ("10 MB", 10 << 20), ("20 MB", 20 << 20)]
# The longest a key pressed as soon as the window maps may take to show, in ms.
KEY_AT_MAP_MS = 100
# Sizes at which the toolkit's own floor for a window holding the notes is measured too.
FLOOR_SIZES = ["10 KB", "1 MB"]
# Sizes at which the program's instructions to its first paint are counted.
COUNTED_SIZES = ["10 KB", "1 MB", "20 MB"]
STORE_BYTES = 20 << 20  # the most a load takes is 22 MB
SPARSE_BYTES = 2 << 30  # a sparse notes file, all hole but its last line
# Notes of 12 M short lines, which the load cuts at its million lines with a box.
CUT_LOAD_BYTES = 48 << 20
CUT_LOAD_BOX_MS = 1000
# The program as the only client of a fresh X server, against the same server with another
# client connected first: as fast, within the spread of runs.
SOLE_CLIENT_RATIO = 1.1
MB = 1 << 20
# Travel of the sheet's top in one auto-scroll run: from its home 12 to where it is parked.
SHEET_TRAVEL = 12 - (-1224)
# Notes of one long line, of these kinds (make_notes --line) and lengths in bytes, with the
# longest a key typed into the line may take to show, in ms; at 100 KB the first correct
# paint also stays within 2 × the reference, and at 1 MB the window shows within 2 s.
LONG_LINES = {"hex": "without a break point (hexadecimal digits)", "words": "of words"}
LONG_LINE_BYTES = {"100 KB": (100_000, 100), "1 MB": (1_000_000, 1000)}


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
    targets = {"10 KB": 1.0, "1 MB": 1.0, "20 MB": 1.3}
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
    """A key sent as soon as the window maps: the time from the map to the drawing that
    shows it, while the lines above the first page may still be going in."""
    rows = []
    for case in (name for name in figures if " key " in name):
        notes, key = case.split(" key ")
        samples = [correct - mapped for correct, mapped in
                   zip(figures[case]["correct"], figures[case]["map"])]
        shown = median(samples)
        rows.append(Row(f"time from the map until {key} pressed there shows, {notes} of notes",
                        samples, "ms", target=f"≤ {KEY_AT_MAP_MS} ms",
                        met=shown <= KEY_AT_MAP_MS))
    return rows


def long_line_rows(figures):
    """Notes of one long line: the first correct paint, and an "x" typed at the line's start,
    from the key's sending to the paint that shows it."""
    reference_ms = median(figures["reference"]["correct"])
    rows = []
    for size, (_, key_ms) in LONG_LINE_BYTES.items():
        for kind, description in LONG_LINES.items():
            case = figures[f"{kind} {size} line"]
            label = f"one line of {size} {description}"
            ratio = median(case["correct"]) / reference_ms
            if size == "100 KB":
                rows.append(Row(f"time to first correct paint, {label}", case["correct"], "ms",
                                f"{reference_ms:.1f} ms", f"{ratio:.2f} ×", "≤ 2.0 ×",
                                ratio <= 2.0))
            else:
                window = median(case["map"])
                rows.append(Row(f"time to window, {label}", case["map"], "ms",
                                target="≤ 2000 ms", met=window <= 2000))
            typed = median(case["typed"])
            rows.append(Row(f"time until a key typed into {label} shows", case["typed"], "ms",
                            target=f"≤ {key_ms} ms", met=typed <= key_ms))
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


def cut_load_rows(figures, start_up):
    """The box of a load cut by the line bound: how soon it shows, and the memory it holds
    against the same million lines loaded whole and shown."""
    shown = median(figures["paint"])
    whole_mb = median(start_up["1000000 lines key Down"]["rss"])
    rss_ratio = median(figures["rss"]) / whole_mb
    label = f"{CUT_LOAD_BYTES // MB} MB of short lines, cut at a million"
    return [
        Row(f"time to the box of a load cut by the line bound, {label}", figures["paint"], "ms",
            target=f"≤ {CUT_LOAD_BOX_MS} ms", met=shown <= CUT_LOAD_BOX_MS),
        Row(f"peak RSS while that box shows, {label}", figures["rss"], "MB",
            f"{whole_mb:.1f} MB (a million lines shown)", f"{rss_ratio:.2f} ×", "≤ 1.0 ×",
            rss_ratio <= 1.0),
    ]


def sole_client_rows(figures):
    """The program with 10 KB of notes on a fresh X server that resets when its last client
    leaves: as its only client, and with another client connected first."""
    sole = median(figures["sole"])
    shared = median(figures["shared"])
    ratio = sole / shared
    return [
        Row("time to first paint, 10 KB of notes, on a fresh X server with another client",
            figures["shared"], "ms"),
        Row("time to first paint, 10 KB of notes, as the only client of a fresh X server",
            figures["sole"], "ms", f"{shared:.1f} ms (with another client)", f"{ratio:.2f} ×",
            f"≤ {SOLE_CLIENT_RATIO} ×", ratio <= SOLE_CLIENT_RATIO),
    ]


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
    journal = {kind: seconds.pop(kind) for kind in ("journal 10 KB", "journal 20 MB")}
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
    ] + journal_rows(journal)


def journal_rows(journal):
    """The recovery journal's cost: its first batch, which copies the notes file into it, and
    a key's batch, which must not grow with the notes."""
    first = {kind: [1000 * f for f, _ in runs] for kind, runs in journal.items()}
    key = {kind: [1000 * k for _, k in runs] for kind, runs in journal.items()}
    small = median(key["journal 10 KB"])
    large = median(key["journal 20 MB"])
    return [
        Row("journal's first batch, 10 KB of notes", first["journal 10 KB"], "ms"),
        Row("journal's first batch, 20 MB of notes (copies the file)", first["journal 20 MB"],
            "ms"),
        Row("journal's batch of one key, flushed, 10 KB of notes", key["journal 10 KB"], "ms"),
        Row("journal's batch of one key, flushed, 20 MB of notes", key["journal 20 MB"], "ms",
            f"{small:.2f} ms (10 KB)", f"{large / small:.2f} ×", "≤ 1.5 ×",
            large / small <= 1.5),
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
