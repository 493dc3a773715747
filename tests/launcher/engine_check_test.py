#!/usr/bin/env python3
"""Starts the built program with an audio engine library that does not load.

The program must still come up to its window, then print the loader's text
framed by two lines of 80 "-" and end with exit code 1 by itself.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from program_test import environment  # noqa: E402
from programrun import day_log  # noqa: E402
from waiting import left  # noqa: E402

PROGRAM = Path(sys.argv[1])
ENGINE_LIBRARY = "libmpv.so.2"


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="tolvane-engine-") as folder:
        home = Path(folder)
        broken = home / "lib"
        broken.mkdir()
        # A file of the library's name that is no library.
        (broken / ENGINE_LIBRARY).write_bytes(b"")
        env = environment(home)
        env["LD_LIBRARY_PATH"] = str(broken)
        process = subprocess.Popen([str(PROGRAM)], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = process.communicate(timeout=left())
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            failures.append("still running at the run's deadline")
        text = err.decode(errors="replace")
        if process.returncode != 1:
            failures.append(f"ended with {process.returncode}, not 1")
        line = "-" * 80
        lines = text.splitlines()
        framed = [i for i in range(len(lines) - 2)
                  if lines[i] == line and lines[i + 2] == line and str(broken / ENGINE_LIBRARY) in lines[i + 1]]
        if not framed:
            failures.append("no framed message naming the broken library on standard error")
        log = day_log(home)
        if not log.exists() or "应用初始化完毕" not in log.read_text(encoding="utf-8", errors="replace"):
            failures.append("the start did not come up to the window before the check")
        if failures:
            print("--- standard error", file=sys.stderr)
            print(text[-4000:], file=sys.stderr)
            print(out.decode(errors="replace")[-2000:], file=sys.stderr)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
