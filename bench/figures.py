"""What the benchmark scripts share: the tests' session starter (the package
tests/support/session, importable as session once this is imported),
building their programs, and the figures they print."""

import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))


def build(build_dir, targets):
    """The host build (RelWithDebInfo) of these targets in build_dir."""
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", *targets], check=True, stdout=subprocess.DEVNULL)


def fill_counts(a, counts):
    """Each count left off the command line: its --quick value or its default.
    counts is {name: (default, quick)}; a count given is kept, --quick or not."""
    for name, (full, quick) in counts.items():
        if getattr(a, name) is None:
            setattr(a, name, quick if a.quick else full)


def spread(values, unit, digits=1):
    """Median, range and, from four values on, the interquartile range."""
    values = sorted(values)
    iqr = ""
    if len(values) >= 4:
        q = statistics.quantiles(values, n=4)
        iqr = " IQR %.*f-%.*f" % (digits, q[0], digits, q[2])
    return "median %.*f %s (min %.*f, max %.*f%s; n=%d)" % (
        digits, statistics.median(values), unit, digits, values[0], digits, values[-1], iqr, len(values))


def verdict(ok):
    return "meets target" if ok else "MISSES target"
