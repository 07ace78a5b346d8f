#!/usr/bin/env python3
"""Helpers of run_bench.sh: checks zarpel's answer, and turns the measurements
into the figures block of RESULTS.md.

  bench_report.py check --mail-in FILE --lines FILE --key KEY --quota N [--grep-count N]
  bench_report.py report --work DIR [--results FILE] [--command TEXT]
"""

import argparse
import json
import os
import re
import statistics
import sys

BEGIN = "<!-- figures: begin (written by bench/run_bench.sh) -->"
END = "<!-- figures: end -->"

RSS_LIMIT_KIB = 4096


def occurrences(text, key):
    count, at = 0, text.find(key)
    while at >= 0:
        count += 1
        at = text.find(key, at + 1)
    return count


def expected_routes(lines_file, key):
    """The routes the reply must list, in order: every field of the lines
    holding the key, without its status letter and blank, once per
    occurrence of the key. The generator writes no quote, no blank around a
    field and no lone CR, so splitting at commas is the reader's split."""
    routes = []
    with open(lines_file, "rb") as f:
        for raw in f:
            line = raw.decode("latin-1").rstrip("\n").rstrip("\r")
            for field in line.split(","):
                routes.extend([field[2:]] * occurrences(field, key))
    return routes


def listed_routes(mail_in):
    """Parts of the reply: (routes listed, the count its 'Ruta(s)' line
    gives), and the total of its ' Fin! ( N )' line."""
    with open(mail_in, "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    parts, total, i = [], None, 0
    while i < len(lines):
        if lines[i].startswith("BBS's con ruteo '"):
            i += 2  # the line of one blank
            routes = []
            while i < len(lines):
                m = re.fullmatch(r" ?(\d+) +Ruta\(s\)", lines[i])
                if m:
                    parts.append((routes, int(m.group(1))))
                    break
                if lines[i] == "Lo siento, no conozco esa ruta.":
                    parts.append((routes, 0))
                    break
                routes.append(lines[i])
                i += 1
        m = re.fullmatch(r" Fin! \( *(-?\d+) *\) rutas encontradas en total", lines[i] if i < len(lines) else "")
        if m:
            total = int(m.group(1))
        i += 1
    return parts, total


def check(args):
    expected = expected_routes(args.lines, args.key)
    parts, total = listed_routes(args.mail_in)
    problems = []
    listed = [route for routes, _ in parts for route in routes]
    if total is None:
        problems.append("no ' Fin! ( N )' line in mail.in")
    elif total != len(expected):
        problems.append(f"the reply's total is {total}, the table holds the key {len(expected)} times")
    if args.grep_count is not None and total != args.grep_count:
        problems.append(f"the reply's total is {total}, grep -c counts {args.grep_count} lines")
    if listed != expected:
        first = next((k for k, (a, b) in enumerate(zip(listed, expected)) if a != b), min(len(listed), len(expected)))
        problems.append(f"the reply lists {len(listed)} routes, the table has {len(expected)}; "
                        f"they first differ at route {first + 1}")
    for number, (routes, count) in enumerate(parts, 1):
        if count != len(routes):
            problems.append(f"part {number} says {count} Ruta(s) and lists {len(routes)}")
        if number < len(parts) and len(routes) != args.quota:
            problems.append(f"part {number} of {len(parts)} lists {len(routes)} routes, the quota is {args.quota}")
    if problems:
        for p in problems:
            print(f"check FAILED: {p}", file=sys.stderr)
        return 1
    grep_note = f", as many as grep -c counts lines" if args.grep_count is not None else ""
    print(f"check: the reply lists the {total} routes holding {args.key}{grep_note}")
    return 0


# ---------------------------------------------------------------- report

def load(path):
    with open(path) as f:
        return json.load(f)


def ms(seconds):
    return f"{seconds * 1000:.3f} ms" if seconds < 0.01 else f"{seconds * 1000:.1f} ms"


def iqr(times):
    if len(times) < 4:
        return max(times) - min(times)
    q = statistics.quantiles(times, n=4)
    return q[2] - q[0]


def mib(kib):
    return f"{kib / 1024:.2f} MiB"


def busy_cores(before, after):
    """Average busy CPUs between two /proc/stat 'cpu' lines."""
    b = [int(x) for x in before.split()[1:]]
    a = [int(x) for x in after.split()[1:]]
    delta = [y - x for x, y in zip(b, a)]
    total = sum(delta)
    idle = delta[3] + (delta[4] if len(delta) > 4 else 0)
    return (total - idle) / total * os.cpu_count() if total else 0.0


def case_block(work, name, meta, commands):
    hf = load(os.path.join(work, f"{name}.json"))
    results = {r["command"]: r for r in hf["results"]}
    rss = load(os.path.join(work, f"{name}-rss.json"))
    size = meta["bytes"]
    out = []
    medians = {}
    spreads = []
    out.append("| command | median | min | max | σ | throughput | peak RSS, median (min–max) |")
    out.append("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
    for label, shown in commands:
        r = results[label]
        times = r["times"]
        median = statistics.median(times)
        medians[label] = median
        spreads.append((iqr(times) / median if median else 0.0, label))
        if label == "zarpel":
            zarpel_spread = spreads[-1][0]
        rate = "–" if label == "true" else f"{size / median / 1e9:.2f} GB/s"
        out.append(f"| `{shown}` | {ms(median)} | {ms(min(times))} | {ms(max(times))} | "
                   f"{ms(statistics.pstdev(times))} | {rate} | {mib(rss[label]['median'])} "
                   f"({mib(rss[label]['min'])}–{mib(rss[label]['max'])}) |")
    return out, medians, rss, spreads, zarpel_spread, len(next(iter(results.values()))["times"])


INTEGERS = {"bytes", "lines", "matches", "quota", "parts", "warmup", "nproc"}


def load_meta(path):
    """meta.tsv: 'name<TAB>value' lines, a case's names prefixed 'big.' or 'small.'."""
    meta = {"big": {}, "small": {}}
    with open(path) as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition("\t")
            case, _, field = name.rpartition(".")
            value = int(value) if field in INTEGERS else value
            (meta[case] if case else meta)[field] = value
    return meta


def report(args):
    work = args.work
    meta = load_meta(os.path.join(work, "meta.tsv"))
    lines = []
    add = lines.append
    add(BEGIN)
    add("")
    add(f"## Figures of the last run ({meta['date']})")
    add("")
    add(f"- machine: {meta['nproc']} CPUs (nproc), {meta['cpu']}, kernel {meta['kernel']}, "
        f"{meta['memory']} of memory")
    add(f"- tree measured: {meta['revision']}; zarpel built with CMAKE_BUILD_TYPE=Release by {meta['compiler']}")
    add(f"- tools: {meta['grep']}, {meta['rg']}, {meta['hyperfine']}")
    add(f"- command: `{args.command}`")
    add("- whole processes timed by hyperfine -N (no shell), output to a pipe, standard input /dev/null, "
        "tables in the page cache; zarpel runs in its scratch BBS directory with the request's absolute "
        "path, mail.in removed before each run; peak RSS from /usr/bin/time -f %M over nine runs of each")
    add("")

    verdicts = []
    noise = []
    for name, title in (("big", "Large table"), ("small", "Small table")):
        m = meta[name]
        commands = [("zarpel", "zarpel REQUEST"), ("grep", f"grep -c -F {m['key']} TABLE"),
                    ("rg", f"rg --no-mmap -c -F {m['key']} TABLE")]
        if name == "small":
            commands.append(("true", "/bin/true"))
        block, medians, rss, spreads, zarpel_spread, runs = case_block(work, name, m, commands)
        add(f"### {title}: {m['bytes']:,} bytes, {m['lines']:,} lines, {m['eol']} line ends")
        add("")
        add(f"Key `{m['key']}` in {m['matches']:,} lines ({m['check']}); quota {m['quota']}, "
            f"so {m['parts']} reply part{'' if m['parts'] == 1 else 's'}; {runs} timed runs of each command after {m['warmup']} warm-up runs.")
        add("")
        lines.extend(block)
        add("")
        ratios = [("zarpel/grep", medians["zarpel"] / medians["grep"]),
                  ("zarpel/rg", medians["zarpel"] / medians["rg"])]
        if "true" in medians:
            ratios.append(("zarpel/true", medians["zarpel"] / medians["true"]))
        add("Ratios of the medians: " + ", ".join(f"{n} **{v:.2f}**" for n, v in ratios) + ".")
        add("")
        cores = busy_cores(m["stat_before"], m["stat_after"])
        worst, worst_label = max(spreads)
        noise.append((title, m["load_before"], m["load_after"], cores, worst, worst_label, zarpel_spread))
        r = dict(ratios)
        if name == "big":
            verdicts.append((f"{title}, rare key, quota {m['quota']}: zarpel ≤ 0.5 × grep -c -F",
                             f"{r['zarpel/grep']:.2f} ×", r["zarpel/grep"] <= 0.5))
            verdicts.append((f"{title}, rare key, quota {m['quota']}: zarpel ≤ 1.2 × rg --no-mmap -c -F",
                             f"{r['zarpel/rg']:.2f} ×", r["zarpel/rg"] <= 1.2))
            big_rss = rss["zarpel"]
        else:
            verdicts.append((f"{title}, key {m['key']}, quota {m['quota']}: zarpel ≤ 2 × /bin/true",
                             f"{r['zarpel/true']:.2f} ×", r["zarpel/true"] <= 2.0))
            small_rss = rss["zarpel"]
    # The same: the medians differ by no more than the runs of one table spread.
    spread = max(big_rss["max"] - big_rss["min"], small_rss["max"] - small_rss["min"])
    difference = big_rss["median"] - small_rss["median"]
    worst = max(big_rss["max"], small_rss["max"])
    verdicts.append(("zarpel's peak RSS ≤ 4 MiB", f"at most {mib(worst)}", worst <= RSS_LIMIT_KIB))
    verdicts.append(("zarpel's peak RSS the same for both tables (medians apart by no more than the "
                     "runs of one table spread)",
                     f"medians {mib(big_rss['median'])} large, {mib(small_rss['median'])} small: "
                     f"{difference:+d} KiB, runs spread up to {spread} KiB", abs(difference) <= spread))

    add("### Targets")
    add("")
    add("| target | measured | |")
    add("| --- | --- | --- |")
    for target, measured, ok in verdicts:
        add(f"| {target} | {measured} | {'met' if ok else '**not met**'} |")
    add("")

    add("### Noise")
    add("")
    busy, spread = False, False
    for title, lb, la, cores, worst, label, own in noise:
        add(f"- {title}: load average {lb} before, {la} after; {cores:.1f} of {meta['nproc']} CPUs busy on "
            f"average while it was timed (the benchmark itself keeps about one busy); interquartile range "
            f"of the runs {own * 100:.1f}% of the median for zarpel, at most {worst * 100:.1f}% ({label})")
        busy |= cores > 2.0
        spread |= own > 0.10
    add("")
    if busy:
        add("**Other work was running on the machine: the figures are noisy. Compare the ratios, which come "
            "from runs side by side, rather than the absolute times, and run again on a quiet machine.**")
    elif spread:
        add("The machine was quiet (about one CPU busy), yet zarpel's runs spread widely (above); "
            "the medians are the figures to go by.")
    else:
        add("The machine looked quiet during the timing.")
    add("")

    micro = os.path.join(work, "micro.json")
    if os.path.exists(micro):
        data = load(micro)
        add("### Micro-benchmarks (build-bench/bench/micro_bench, in-memory files)")
        add("")
        add("| benchmark | time | throughput | counters |")
        add("| --- | ---: | ---: | --- |")
        skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                "real_time", "cpu_time", "time_unit", "bytes_per_second", "family_index",
                "per_family_instance_index", "items_per_second", "aggregate_name", "aggregate_unit"}
        for b in data["benchmarks"]:
            counters = ", ".join(f"{k} {v:g}" for k, v in b.items() if k not in skip)
            rate = b.get("bytes_per_second")
            rate_text = f"{rate / 1e9:.2f} GB/s" if rate else ""
            add(f"| {b['name']} | {b['cpu_time']:.3g} {b['time_unit']} | {rate_text} | {counters} |")
        add("")
        ctx = data.get("context", {})
        if ctx.get("library_build_type") == "debug":
            add("The Debian build of Google Benchmark says it was built as DEBUG; that touches its own "
                "bookkeeping between iterations, not the code measured.")
            add("")
    add(END)
    block = "\n".join(lines) + "\n"
    print(block)
    if args.results:
        text = open(args.results).read() if os.path.exists(args.results) else ""
        if BEGIN in text and END in text:
            head, rest = text.split(BEGIN, 1)
            tail = rest.split(END, 1)[1]
            text = head + block.rstrip("\n") + tail
        else:
            text = text + ("\n" if text and not text.endswith("\n") else "") + block
        with open(args.results, "w") as f:
            f.write(text)
        print(f"run_bench: figures written to {args.results}", file=sys.stderr)
    return 0 if all(ok for _, _, ok in verdicts) else 3


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="what", required=True)
    c = sub.add_parser("check")
    c.add_argument("--mail-in", required=True)
    c.add_argument("--lines", required=True, help="the table's lines holding the key (grep -F output)")
    c.add_argument("--key", required=True)
    c.add_argument("--quota", type=int, required=True)
    c.add_argument("--grep-count", type=int)
    r = sub.add_parser("report")
    r.add_argument("--work", required=True)
    r.add_argument("--results")
    r.add_argument("--command", default="bench/run_bench.sh")
    args = parser.parse_args()
    return check(args) if args.what == "check" else report(args)


if __name__ == "__main__":
    sys.exit(main())
