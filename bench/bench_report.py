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


CASES = (
    ("typical", "Typical request"),
    ("common", "Common key"),
    ("mid", "Mid-size table"),
    ("big", "Large table"),
)
INTEGERS = {"bytes", "lines", "matches", "quota", "parts", "warmup", "nproc", "rounds"}


def load_meta(path):
    """meta.tsv: 'name<TAB>value' lines, a case's names prefixed with the case."""
    meta = {name: {} for name, _ in CASES}
    with open(path) as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition("\t")
            case, _, field = name.rpartition(".")
            value = int(value) if field in INTEGERS else value
            (meta[case] if case else meta)[field] = value
    return meta


def shown(label, key, before):
    return {
        "zarpel": "zarpel REQUEST",
        "before": f"zarpel of {before} REQUEST",
        "same_work": "same_work REQUEST",
        "true": "/bin/true",
        "grep": f"grep -c -F {key} TABLE",
        "rg": f"rg --no-mmap -c -F {key} TABLE",
        "floor": "dd if=TABLE of=/dev/null bs=256k",
    }[label]


def pooled(work, name):
    """Each command's times over all the rounds of a case."""
    return {r["command"]: r["times"] for r in load(os.path.join(work, f"{name}.json"))["results"]}


# Targets: (case, numerator, denominator, limit).
RATIO_TARGETS = (
    ("typical", "zarpel", "same_work", 1.0),
    ("mid", "zarpel", "rg", 0.8),
    ("mid", "zarpel", "floor", 1.15),
    ("big", "zarpel", "rg", 0.8),
    ("big", "zarpel", "floor", 1.15),
)
RSS_LIMIT_KIB = 3 * 1024


def report(args):
    work = args.work
    meta = load_meta(os.path.join(work, "meta.tsv"))
    before = meta.get("before")
    lines = []
    add = lines.append
    add(BEGIN)
    add("")
    add(f"## Figures of the last run ({meta['date']})")
    add("")
    add(f"- machine: {meta['nproc']} CPUs (nproc), {meta['cpu']}, kernel {meta['kernel']}, "
        f"{meta['memory']} of memory")
    add(f"- tree measured: {meta['revision']}" + (f", beside zarpel of {before} (\"before\")" if before else "")
        + f"; built with CMAKE_BUILD_TYPE=Release by {meta['compiler']}")
    add(f"- key scout paths on this processor: {meta['scout'].strip()}; the run takes the last")
    add(f"- tools: {meta['grep']}, {meta['rg']}")
    add(f"- command: `{args.command}`")
    add("- whole processes timed by bench/alternate.c (no shell), standard input /dev/null, output to a pipe, "
        "tables in the page cache; each case in rounds that run every command once, in turn; "
        "zarpel and same_work run in the case's BBS directory with the request's absolute path, mail.in "
        "removed before each run; peak RSS from /usr/bin/time -f %M over nine runs")
    add("")

    medians = {}
    rss = {}
    noise = []
    for name, title in CASES:
        m = meta[name]
        labels = m["commands"].split()
        times = pooled(work, name)
        rss[name] = load(os.path.join(work, f"{name}-rss.json"))
        med = {label: statistics.median(times[label]) for label in labels}
        medians[name] = med
        add(f"### {title}: {m['bytes']:,} bytes, {m['lines']:,} lines, {m['eol']} line ends")
        add("")
        add(f"Key `{m['key']}` in {m['matches']:,} lines ({m['check']}); quota {m['quota']}, so {m['parts']} "
            f"reply part{'' if m['parts'] == 1 else 's'}; {m['rounds']} rounds of one run of each command, "
            f"after {m['warmup']} warm-up round{'' if m['warmup'] == 1 else 's'}.")
        add("")
        add("| command | median | min | max | σ | throughput | zarpel ÷ it |")
        add("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
        spreads = []
        for label in labels:
            t = times[label]
            spreads.append((iqr(t) / med[label], label))
            rate = "–" if label == "true" else f"{m['bytes'] / med[label] / 1e9:.2f} GB/s"
            ratio = "" if label == "zarpel" else f"{med['zarpel'] / med[label]:.2f}"
            add(f"| `{shown(label, m['key'], before)}` | {ms(med[label])} | {ms(min(t))} | {ms(max(t))} | "
                f"{ms(statistics.pstdev(t))} | {rate} | {ratio} |")
        add("")
        if before:
            others = [label for label in labels if label not in ("zarpel", "before")]
            add("Before → after: " + ", ".join(
                f"÷ {label} {med['before'] / med[label]:.2f} → {med['zarpel'] / med[label]:.2f}" for label in others)
                + f"; after ÷ before {med['zarpel'] / med['before']:.2f}.")
            add("")
        r = rss[name]
        add("Peak RSS of zarpel: " + f"{mib(r['zarpel']['median'])} ({mib(r['zarpel']['min'])}–"
            f"{mib(r['zarpel']['max'])})" + (f"; before {mib(r['before']['median'])}" if "before" in r else "") + ".")
        add("")
        cores = busy_cores(m["stat_before"], m["stat_after"])
        worst, worst_label = max(spreads)
        own = next(v for v, label in spreads if label == "zarpel")
        noise.append((title, m["load_before"], m["load_after"], cores, worst, worst_label, own))

    verdicts = []
    for name, top, bottom, limit in RATIO_TARGETS:
        title = dict(CASES)[name]
        for label, who in (("zarpel", "after"), ("before", "before")):
            if label == "before" and not before:
                continue
            value = medians[name][label] / medians[name][bottom]
            verdicts.append((f"{title}: zarpel ≤ {limit} × {shown(bottom, meta[name]['key'], before)}"
                             + (f" ({who})" if before else ""), f"{value:.2f} ×", value <= limit, label))
    for label, who in (("zarpel", "after"), ("before", "before")):
        if label == "before" and not before:
            continue
        worst = max(rss[name][label]["max"] for name, _ in CASES)
        verdicts.append((f"zarpel's peak RSS under 3 MiB" + (f" ({who})" if before else ""), f"at most {mib(worst)}",
                         worst < RSS_LIMIT_KIB, label))
        meds = [rss[name][label]["median"] for name, _ in CASES]
        spread = max(rss[name][label]["max"] - rss[name][label]["min"] for name, _ in CASES)
        verdicts.append((f"zarpel's peak RSS flat: the medians of all cases apart by no more than one case's "
                         f"runs spread" + (f" ({who})" if before else ""),
                         f"medians {mib(min(meds))}–{mib(max(meds))}, apart {max(meds) - min(meds)} KiB, "
                         f"runs spread up to {spread} KiB", max(meds) - min(meds) <= spread, label))

    add("### Targets")
    add("")
    add("| target | measured | |")
    add("| --- | --- | --- |")
    for target, measured, ok, _ in verdicts:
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
    return 0 if all(ok for _, _, ok, label in verdicts if label == "zarpel") else 3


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
