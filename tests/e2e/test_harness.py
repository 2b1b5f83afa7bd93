"""The harness measures what it says: a program's peak resident size over its
whole life, caught after the peak has passed, and not raised by the peak of
the test that starts it."""
import subprocess
import sys
import unittest

import harness

MiB = 1024 * 1024
PEAK = 160 * MiB

# Fills PEAK bytes, frees them, says so, and waits until its input closes.
PASSING_PEAK = """
import sys
block = b"x" * %d
del block
print("freed", flush=True)
sys.stdin.read()
""" % PEAK


class PeakMeasureTest(unittest.TestCase):
    def test_a_peak_that_has_passed_is_caught(self):
        proc = harness.popen_measured([sys.executable, "-c", PASSING_PEAK], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE)
        self.assertEqual(proc.stdout.readline(), b"freed\n")
        proc.stdin.close()
        self.assertEqual(proc.wait(timeout=600), 0)
        proc.stdout.close()
        self.assertGreaterEqual(harness.peak_resident_kib(proc) * 1024, PEAK)

    def test_the_tests_own_peak_is_not_counted(self):
        held = b"y" * PEAK  # this process's peak, while it starts the program
        proc = harness.popen_measured([sys.executable, "-c", "pass"])
        self.assertEqual(proc.wait(timeout=600), 0)
        self.assertLess(harness.peak_resident_kib(proc) * 1024, PEAK // 2)
        del held


if __name__ == "__main__":
    unittest.main()
