#!/usr/bin/env python3
"""Whole-process timings of the commands users wait for: start-up on a tiny
document (paid on every click) and large designs.

Each case writes a generated design, then runs the real program (as Inkscape
does: one process, the document on standard output) several times, each run
with an empty settings folder so that the stitch cache starts empty. Prints
the median and the best wall time, the median CPU time and the largest peak
memory of the runs, and the target the case must meet.

    scripts/time-commands.py [--build build] [--runs 5] [--case NAME ...]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MM = 96 / 25.4


def export_design(count, seed=20261215):
    """`count` small rounded-rectangle fills and `count` short strokes on a
    200 mm wide grid, each with an id (as bench/elements/bench_export)."""
    rng = random.Random(seed)
    out = [
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
        "xmlns:velunda='http://velunda.org/namespace' width='200mm' height='2000mm' viewBox='0 0 200 2000'>"
        "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer 1'>"
    ]
    colours = ("#cc2200", "#2266cc", "#22aa44")
    for i in range(count):
        x, y = (i % 25) * 8.0, (i // 25) * 4.0
        w, h = rng.uniform(2.0, 6.0), rng.uniform(2.0, 6.0) / 2
        out.append(
            f"<rect id='f{i}' x='{x:.6f}' y='{y:.6f}' width='{w:.6f}' height='{h:.6f}' rx='0.5' "
            f"style='fill:{colours[i % 3]};stroke:none'/>"
        )
        out.append(
            f"<path id='s{i}' d='M {x:.6f},{y + 3:.6f} C {x + 2:.6f},{y + 2:.6f} {x + 4:.6f},{y + 4:.6f} "
            f"{x + 7:.6f},{y + 3:.6f}' style='fill:none;stroke:#000000;stroke-width:0.3'/>"
        )
    out.append("</g></svg>")
    return "".join(out)


def density_design(rows=100, per_row=1000):
    """Manual-stitch rows 0.2 mm apart, a stitch every 0.3 mm: 100,000
    penetrations (as bench/extensions/bench_density_map)."""
    out = [
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
        "xmlns:velunda='http://velunda.org/namespace' width='400mm' height='100mm' viewBox='0 0 1512 378'>"
        "<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>"
        "<g id='layer1' inkscape:groupmode='layer'>"
    ]
    for row in range(rows):
        points = " ".join(
            f"{(i * 0.3 + (row % 3) * 0.1) * MM:.6g},{row * 0.2 * MM:.6g}" for i in range(per_row)
        )
        out.append(
            f"<path id='row{row}' style='fill:none;stroke:#336699' "
            f"velunda:stroke_method='manual_stitch' d='M {points}'/>"
        )
    out.append("</g></svg>")
    return "".join(out)


def changed_export_design(count):
    """export_design with one fill moved a little: what a user exports again
    after an edit."""
    return export_design(count).replace("id='f17' x='", "id='f17' x='0.5", 1)


def one_path_design():
    """A document of one small filled square (10 mm): what every command pays
    before its own work counts."""
    return (
        "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' viewBox='0 0 100 100'>"
        "<path id='p1' d='M 10,10 L 20,10 L 20,20 L 10,20 Z' style='fill:#cc2200;stroke:none'/></svg>"
    )


# name: (title, design, arguments, target in seconds, measure judged: "wall"
# or "cpu"[, design whose export fills the stitch cache before each run])
CASES = {
    "start-update-svg": ("update_svg of a one-path document (start-up)", one_path_design,
                         ["--extension=update_svg"], 0.02, "cpu"),
    "start-output": ("export of a one-path document to DST (start-up)", one_path_design,
                     ["--extension=output", "--format=dst"], 0.02, "cpu"),
    "export-10k": ("export 5,000 fills + 5,000 strokes to DST", lambda: export_design(5000),
                   ["--extension=output", "--format=dst"], 5.0, "wall"),
    "export-20k": ("export 10,000 fills + 10,000 strokes to DST", lambda: export_design(10000),
                   ["--extension=output", "--format=dst"], 10.0, "wall"),
    "export-10k-warm": ("export 5,000 fills + 5,000 strokes to DST again after moving one fill",
                        lambda: changed_export_design(5000), ["--extension=output", "--format=dst"], 0.5, "cpu",
                        lambda: export_design(5000)),
    "density-100k": ("density map of 100,000 stitches", density_design,
                     ["--extension=density_map"], 1.0, "wall"),
}


def run_once(program, args, design, work, warm_settings=None):
    settings = tempfile.mkdtemp(dir=work)
    if warm_settings:
        shutil.copytree(warm_settings, settings, dirs_exist_ok=True)
    env = dict(os.environ, XDG_CONFIG_HOME=settings)
    env.pop("DISPLAY", None)
    start = time.monotonic()
    with open(os.devnull, "wb") as sink:
        process = subprocess.Popen([program, *args, design], stdout=sink, stderr=subprocess.PIPE, env=env)
        _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(args)} failed: {errors.strip()}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--case", action="append", choices=sorted(CASES))
    options = parser.parse_args()
    program = os.path.join(options.build, "bin", "velunda")
    if not os.access(program, os.X_OK):
        sys.exit(f"{program} is missing: build first (scripts/build.sh)")
    names = options.case or sorted(CASES)
    with tempfile.TemporaryDirectory(prefix="velunda-timing-") as work:
        designs = {}
        warm = {}
        for name in names:
            designs[name] = os.path.join(work, name + ".svg")
            with open(designs[name], "w") as f:
                f.write(CASES[name][1]())
            if len(CASES[name]) > 5:
                # The settings folder (with its stitch cache) after one
                # export of the earlier design; each run starts from a copy.
                earlier = os.path.join(work, name + "-earlier.svg")
                with open(earlier, "w") as f:
                    f.write(CASES[name][5]())
                warm[name] = os.path.join(work, name + "-settings")
                os.mkdir(warm[name])
                env = dict(os.environ, XDG_CONFIG_HOME=warm[name])
                env.pop("DISPLAY", None)
                subprocess.run([program, *CASES[name][2], earlier], stdout=subprocess.DEVNULL, env=env, check=True)
        # Runs of the cases alternate, so that a slower spell of the machine
        # does not fall on one case only.
        runs = {name: [] for name in names}
        for _ in range(options.runs):
            for name in names:
                runs[name].append(run_once(program, CASES[name][2], designs[name], work, warm.get(name)))
        for name in names:
            title, _, _, target, measure = CASES[name][:5]
            walls = [r[0] for r in runs[name]]
            cpus = [r[1] for r in runs[name]]
            median = statistics.median(walls)
            cpu = statistics.median(cpus)
            verdict = "meets" if (cpu if measure == "cpu" else median) < target else "MISSES"
            print(f"{name}: {title}")
            print(f"  wall median {median:.3f} s, best {min(walls):.3f} s; CPU median "
                  f"{cpu:.3f} s, best {min(cpus):.3f} s; peak memory "
                  f"{max(r[2] for r in runs[name]):.0f} MB; target {target:g} s {measure}: {verdict} "
                  f"({options.runs} runs)")
            print("  runs: " + ", ".join(f"{w:.3f}" for w in walls) + " s")

if __name__ == "__main__":
    main()
