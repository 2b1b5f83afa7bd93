"""The programs can be carried: they load no shared library beyond what the
platform itself provides, and they run from any folder they are copied to.

A library outside this list (ICU, whose symbols carry its major version, or
one from a package manager's prefix) makes a program fail at launch once that
library is updated or removed, and a client then shows only that the server
disconnected.

Linux (Debian's roles, read with `readelf -d`, direct dependencies only):
  libc.so.6, libm.so.6               C library
  libstdc++.so.6, libgcc_s.so.1      C++ library and its unwinder (g++), or
  libc++.so.1, libc++abi.so.1,       LLVM's C++ library and unwinder (the test
  libunwind.so.1                     command's clang + libc++ build)
  ld-linux*.so.*                     the dynamic loader
  libcurl.so.4                       HTTP (libcurl4, with OpenSSL)
  libsqlite3.so.0                    lorekeep's database (with FTS5)
  libuuid.so.1                       approval ids
  libz.so.1                          compression, where linked directly
macOS (install names, read with `otool -L`): only the system's own libraries,
/usr/lib/libSystem.B.dylib, /usr/lib/libc++.1.dylib, /usr/lib/libcurl.4.dylib,
/usr/lib/libz.1.dylib, /usr/lib/libsqlite3.dylib, and system frameworks
(/System/Library/Frameworks/).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

PROGRAMS = ("lorekeep", "spendwatch", "postdeck", "keyporter")

LINUX_ALLOWED = [
    r"libc\.so\.6", r"libm\.so\.6", r"ld-linux[-\w.]*\.so\.\d+",
    r"libcurl\.so\.4", r"libsqlite3\.so\.0", r"libuuid\.so\.1", r"libz\.so\.1",
]
LINUX_CXX = {
    "libstdc++": [r"libstdc\+\+\.so\.6", r"libgcc_s\.so\.1"],
    "libc++": [r"libc\+\+\.so\.1", r"libc\+\+abi\.so\.1", r"libunwind\.so\.1"],
}
MACOS_ALLOWED = [
    r"/usr/lib/libSystem\.B\.dylib", r"/usr/lib/libc\+\+\.1\.dylib", r"/usr/lib/libcurl\.4\.dylib",
    r"/usr/lib/libz\.1\.dylib", r"/usr/lib/libsqlite3(\.\d+)?\.dylib",
    r"/System/Library/Frameworks/\w+\.framework/(Versions/\w+/)?\w+",
]


def allowed_patterns():
    if sys.platform == "darwin":
        return MACOS_ALLOWED
    return LINUX_ALLOWED + LINUX_CXX[os.environ.get("HALVORA_CXX_LIBRARY", "libstdc++")]


def dynamic_dependencies(path):
    """The shared libraries a program names: sonames (ELF) or install names (Mach-O)."""
    if sys.platform == "darwin":
        out = subprocess.run(["otool", "-L", path], capture_output=True, text=True, check=True).stdout
        # The first line names the file itself; each other line is "\t<install name> (compatibility ...)".
        return [line.strip().split(" (")[0] for line in out.splitlines()[1:] if line.strip()]
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def disallowed(names, patterns):
    return [name for name in names if not any(re.fullmatch(pattern, name) for pattern in patterns)]


class DependencyTest(unittest.TestCase):
    def test_programs_need_only_the_platforms_libraries(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                names = dynamic_dependencies(harness.binary(name))
                self.assertIn("libc.so.6" if sys.platform != "darwin" else "/usr/lib/libSystem.B.dylib", names)
                self.assertEqual(disallowed(names, allowed_patterns()), [])

    def test_the_check_refuses_what_is_off_the_list(self):
        refused = ["libicuuc.so.72", "/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib",
                   "/opt/homebrew/opt/curl/lib/libcurl.4.dylib", "libcurl.so.4.evil", "libssl.so.3"]
        self.assertEqual(disallowed(refused, LINUX_ALLOWED + LINUX_CXX["libstdc++"] + MACOS_ALLOWED), refused)


class CopiedProgramTest(unittest.TestCase):
    def test_each_program_answers_initialize_from_another_folder(self):
        folder = tempfile.mkdtemp(prefix="halvora-copy-")
        self.addCleanup(shutil.rmtree, folder, True)
        home = harness.TempHome()
        self.addCleanup(home.cleanup)
        line = harness.request(1, "initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                                 "clientInfo": {"name": "t", "version": "1"}})
        for name in PROGRAMS:
            with self.subTest(program=name):
                copy = os.path.join(folder, name)
                shutil.copy2(harness.binary(name), copy)
                proc = subprocess.run([copy], input=(line + "\n").encode(), capture_output=True,
                                      env=harness.base_env(home.path), cwd=folder, timeout=600)
                self.assertEqual((proc.returncode, proc.stderr), (0, b""))
                self.assertIn(b'"serverInfo"', proc.stdout)


if __name__ == "__main__":
    unittest.main()
