#!/usr/bin/python3
"""Deleting a folder of many files at a set network delay: ours beside lftp's rm -r.

Called by bench/run.sh with a server that serves ROOT. Starts delay_proxy.py in front of it;
before each run writes ROOT/FOLDER afresh with FILES small files, owned as ROOT is (the
server's user must be allowed to delete them), then times one contender from its start to its
exit, log-in included, and checks that the folder is gone. Rounds are interleaved, the first is
a warm-up, and the figures are medians. Ours runs twice: on its one connection, and with the
extra connections the window's Delete opens for that many files.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def fail(message):
    print(f"FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def start_proxy():
    port_file = os.path.join(ARGS.work, "delete-proxy-port")
    log = os.path.join(ARGS.work, "delete-commands.log")
    proxy = subprocess.Popen(
        [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                      "delay_proxy.py"),
         "--upstream", ARGS.server, "--delay-ms", str(ARGS.delay_ms), "--log", log,
         "--port-file", port_file], stdin=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
            with open(port_file) as text:
                return proxy, f"127.0.0.1:{text.read().strip()}"
        if proxy.poll() is not None:
            fail("the delaying proxy did not start")
        time.sleep(0.1)
    proxy.kill()
    fail("the delaying proxy did not answer in time")


def write_folder():
    folder = os.path.join(ARGS.root, ARGS.folder)
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    owner = os.stat(ARGS.root)
    os.chown(folder, owner.st_uid, owner.st_gid)
    for number in range(ARGS.files):
        path = os.path.join(folder, f"file-{number:05d}.txt")
        with open(path, "wb") as file:
            file.write(b"x" * 100)
        os.chown(path, owner.st_uid, owner.st_gid)
    return folder


def contenders(proxy):
    path = ARGS.login.rstrip("/") + "/" + ARGS.folder
    ours = os.path.join(ARGS.build, "bench", "bench_delete_tree")
    lftp = ["lftp", "-u", f"{ARGS.user},{ARGS.password}", "-e", f"rm -r {ARGS.folder}; exit",
            f"ftp://{proxy}"]
    return [("ours, 1 connection", [ours, proxy, ARGS.user, ARGS.password, path, "0"]),
            (f"ours, {1 + ARGS.extra} connections",
             [ours, proxy, ARGS.user, ARGS.password, path, str(ARGS.extra)]),
            ("lftp rm -r", lftp)]


def timed(argv):
    folder = write_folder()
    start = time.perf_counter()
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    seconds = time.perf_counter() - start
    if result.returncode != 0 or os.path.exists(folder):
        fail(f"{' '.join(argv)} exited with {result.returncode}, the folder "
             f"{'stayed' if os.path.exists(folder) else 'went'}\n"
             f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
    return seconds


def load():
    with open("/proc/loadavg") as text:
        return " ".join(text.read().split()[:3])


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("build", "work", "root", "server", "user", "password", "login"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--folder", default="to-delete")
    parser.add_argument("--files", type=int, default=1000)
    parser.add_argument("--extra", type=int, default=3, help="the window's extra connections")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--delay-ms", type=float, default=25.0, help="one way")
    ARGS = parser.parse_args()
    load_before = load()
    proxy, address = start_proxy()
    times = {}
    try:
        entries = contenders(address)
        for number in range(ARGS.runs + 1):
            turn = number % len(entries)
            for name, argv in entries[turn:] + entries[:turn]:
                seconds = timed(argv)
                if number > 0:  # the first round is the warm-up
                    times.setdefault(name, []).append(seconds)
    finally:
        proxy.terminate()
        proxy.wait()
    rtt = 2 * ARGS.delay_ms
    print(f"\n== Deleting a folder of {ARGS.files} files at {rtt:g} ms round trip "
          f"(median of {ARGS.runs} interleaved runs; load {load_before} before, {load()} after)")
    peer = statistics.median(times["lftp rm -r"])
    for name, runs in times.items():
        middle = statistics.median(runs)
        print(f"  {name:22s} {middle:7.2f} s = {middle / peer:4.2f}x lftp"
              f"   rounds {min(runs):.2f}-{max(runs):.2f} s")


ARGS = None

if __name__ == "__main__":
    main()
