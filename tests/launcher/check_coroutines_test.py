#!/usr/bin/env python3
"""The coroutine check accepts the safe shapes of docs/coroutines.md and
rejects each banned one, on the line it is on."""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "check-coroutines"

SAFE = [
    "co_await step();",
    "const bool ok = co_await connect();",
    "holder.text = co_await readText();",
    "co_return co_await send(std::move(request));",
    "co_await std::move(task);",
    "co_await signalOnce(this, &Sender::replied);",
    "const auto encrypted = co_await signalOnce(socket, &QSslSocket::encrypted, timeout);",
    "auto wrapped = qCoro(reply);",
    "co_await qCoro(reply).waitForFinished();",
]

BANNED = [
    "if (!co_await connect()) return;",
    "while (!co_await next()) {}",
    "ok = ready && co_await connect();",
    "list.append((co_await page()).items);",
    "co_await run([this] { save(); });",
    "co_await fetch(client, Options {});",
    "co_await qCoro(this, &Sender::replied);",
    "const auto ready = co_await qCoro(socket, &QSslSocket::encrypted, timeout);",
    "auto waiting = qCoro(job,\n        &Job::finished);",
    "co_await qCoro(this, &Sender::replied); // coroutine-check: banned on purpose",
]


def run(lines):
    with tempfile.TemporaryDirectory() as folder:
        source = Path(folder) / "shapes.cpp"
        body = "".join(f"    {line}\n" for line in lines)
        source.write_text("QCoro::Task<void> shapes()\n{\n" + body + "}\n", encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), str(source)], capture_output=True, text=True)
        flagged = sorted({int(out.split(":")[1]) for out in done.stdout.splitlines() if out})
        return done.returncode, flagged


def main():
    failures = []
    code, flagged = run(SAFE)
    if code != 0 or flagged:
        failures.append(f"safe shapes flagged on lines {flagged}")
    for shape in BANNED:
        code, flagged = run([shape])
        expected = [] if "banned on purpose" in shape else [3]
        if flagged != expected or code != (1 if expected else 0):
            failures.append(f"{shape!r}: flagged {flagged}, expected {expected}, exit {code}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
