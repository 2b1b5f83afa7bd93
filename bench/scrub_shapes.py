#!/usr/bin/env python3
"""What postdeck's secret scrub costs for chosen shapes, against a local Graph
stand-in. Not asserted by any test; the figures go into the report of a
change that touches the scrub.

  shapes:   `meta_social_list_targets` with one Page whose token is 2 000
            bytes and whose name is 20 000 bytes: one letter repeated against
            random letters (CPU time of the call).
  listings: 8 calls, each listing 100 000 fresh Page tokens (peak RSS and
            CPU time of the process).

Usage: python3 bench/scrub_shapes.py <bin dir> [shapes|listings ...]
"""
import random
import string
import sys

from postdeck_targets import list_targets_calls

ALPHABET = string.ascii_letters + string.digits


def run(bin_dir, answers):
    """One postdeck process, one list_targets call per answer; CPU per call and peak RSS."""
    _, cpu, peak = list_targets_calls(bin_dir, answers)
    return cpu, peak


def shapes(bin_dir):
    rng = random.Random(1)
    for label, token, name in [
        ("one letter", "a" * 2000, "a" * 20000),
        ("random", "".join(rng.choice(ALPHABET) for _ in range(2000)),
         "".join(rng.choice(ALPHABET) for _ in range(20000))),
    ]:
        cpu, _ = run(bin_dir, [{"data": [{"id": "1001", "name": name, "access_token": token}]}])
        print("token of 2000 bytes, name of 20000 bytes, %-10s: list_targets CPU %.2f s" % (label, cpu[0]))


def listings(bin_dir):
    rng = random.Random(2)
    answers = [{"data": [{"id": str(100000 + i), "name": "P%d" % i,
                          "access_token": "EAAG" + "".join(rng.choice(ALPHABET) for _ in range(60))}
                         for i in range(100000)]} for _ in range(8)]
    cpu, peak = run(bin_dir, answers)
    print("8 listings of 100000 fresh tokens: CPU %.1f s in all (%s); peak RSS %.0f MiB"
          % (sum(cpu), ", ".join("%.1f" % c for c in cpu), peak / 1024))


def main(argv):
    bin_dir = argv[0]
    for what in argv[1:] or ["shapes", "listings"]:
        {"shapes": shapes, "listings": listings}[what](bin_dir)


if __name__ == "__main__":
    main(sys.argv[1:])
