#!/usr/bin/python3
"""A folder of many small files down and up at a set network delay: our batch engine beside
lftp's mirror, both at 4 connections and at 1; then the window thread's longest stall while the
real window downloads the folder, and the peak memory of a large tree, both on loopback.

    batch.py --build DIR --work DIR --root SERVED --server HOST:PORT --user U --password P

The folder (1,000 files of 1-64 KiB in 20 subfolders) is written under SERVED/tree; uploads go
to SERVED/up. Every run is checked name for name and byte for byte, and the medians of the
timed runs (after one warm-up) are printed with their ratio. The round trips of our
one-connection download are counted in the delaying proxy's log (round_trips.py's rules)."""

import argparse
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import round_trips  # noqa: E402  (the proxy's log is read by its rules)

FOLDERS = 20
FILES = 1000


def make_tree(root, folders, files, smallest, largest):
    """Files spread over the folders, owned by the served folder's owner (the server's user)."""
    random.seed(7)
    owner = os.stat(os.path.dirname(root))
    for number in range(files):
        folder = os.path.join(root, "folder-%03d" % (number % folders))
        if not os.path.isdir(folder):
            os.makedirs(folder)
            os.chown(folder, owner.st_uid, owner.st_gid)
            os.chown(root, owner.st_uid, owner.st_gid)
        path = os.path.join(folder, "file-%06d.bin" % number)
        with open(path, "wb") as out:
            out.write(random.randbytes(random.randint(smallest, largest)))
        os.chown(path, owner.st_uid, owner.st_gid)


def same_tree(left, right):
    compared = filecmp.dircmp(left, right)
    if compared.left_only or compared.right_only or compared.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(left, right, compared.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(left, d), os.path.join(right, d))
               for d in compared.common_dirs)


def fail(message):
    print(f"FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def run(argv):
    started = time.monotonic()
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=900)
    seconds = time.monotonic() - started
    if result.returncode != 0:
        fail(f"{' '.join(argv)} exited with {result.returncode}\n"
             f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
    return seconds, result.stdout.decode(errors="replace")


def ours(direction, server, connections, remote, local):
    return [os.path.join(ARGS.build, "bench", "bench_batch"), direction, server, ARGS.user,
            ARGS.password, remote, local, str(connections)]


def lftp(direction, server, connections, remote, local):
    host, port = server.rsplit(":", 1)
    mirror = (f"mirror --parallel={connections} {remote} {local}" if direction == "down"
              else f"mirror -R --parallel={connections} {local} {remote}")
    script = (f"set ftp:ssl-allow no; set net:max-retries 1; set cache:enable no; "
              f"open -u {ARGS.user},{ARGS.password} -p {port} {host}; {mirror}")
    return ["lftp", "-c", script]


class Row:
    def __init__(self, direction, connections):
        self.direction, self.connections = direction, connections
        self.times = {"ours": [], "lftp": []}
        self.trips = None

    def clear(self):
        if self.direction == "down":
            shutil.rmtree(os.path.join(ARGS.work, "down"), ignore_errors=True)
            os.makedirs(os.path.join(ARGS.work, "down"))
        else:
            shutil.rmtree(os.path.join(ARGS.root, "up", "tree"), ignore_errors=True)

    def once(self, name, counted):
        self.clear()
        served = os.path.join(ARGS.root, "tree")
        if self.direction == "down":
            local = os.path.join(ARGS.work, "down")
            remote = "/tree"
            target = os.path.join(local, "tree")
            if name == "lftp":
                local = target
        else:
            local, remote = served, "/up"
            target = os.path.join(ARGS.root, "up", "tree")
            if name == "lftp":
                remote = "/up/tree"
        argv = (ours if name == "ours" else lftp)(self.direction, PROXY, self.connections,
                                                  remote, local)
        offset = os.path.getsize(LOG)
        seconds, _ = run(argv)
        if not same_tree(served, target):
            fail(f"{name} {self.direction} at {self.connections}: the trees differ")
        if counted and name == "ours" and self.direction == "down" and self.connections == 1:
            self.trips = round_trips.round_trips(round_trips.read_log(LOG, offset)) / FILES
        return seconds

    def measure(self):
        for number in range(ARGS.runs + 1):
            order = ["ours", "lftp"] if number % 2 == 0 else ["lftp", "ours"]
            for name in order:
                seconds = self.once(name, number > 0)
                if number > 0:
                    self.times[name].append(seconds)

    def report(self):
        ours_s = statistics.median(self.times["ours"])
        lftp_s = statistics.median(self.times["lftp"])
        what = "Download" if self.direction == "down" else "Upload"
        peer = "mirror" if self.direction == "down" else "mirror -R"
        trips = f"; {self.trips:.2f} round trips a file" if self.trips else ""
        print(f"{what} 1,000 files, {self.connections} connection(s): ours {ours_s:.2f} s, "
              f"lftp {peer} --parallel={self.connections} {lftp_s:.2f} s, "
              f"ratio {ours_s / lftp_s:.2f}x (rounds: ours "
              f"{min(self.times['ours']):.2f}-{max(self.times['ours']):.2f} s; lftp "
              f"{min(self.times['lftp']):.2f}-{max(self.times['lftp']):.2f} s){trips}",
              flush=True)


def start_proxy():
    port_file = os.path.join(ARGS.work, "proxy-port")
    proxy = subprocess.Popen(
        [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                      "delay_proxy.py"),
         "--upstream", ARGS.server, "--delay-ms", str(ARGS.delay_ms), "--log", LOG,
         "--port-file", port_file], stdin=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
            with open(port_file) as text:
                return proxy, f"127.0.0.1:{text.read().strip()}"
        time.sleep(0.1)
    proxy.kill()
    fail("the delaying proxy did not start")


def measure_stall():
    """The folder downloaded from the real window's tree menu, straight from the server: the
    window thread's longest stall while the batch runs, worst of the runs."""
    runtime = os.path.join(ARGS.work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)
    stalls = []
    for _ in range(ARGS.runs):
        local = os.path.join(ARGS.work, "window-down")
        shutil.rmtree(local, ignore_errors=True)
        os.makedirs(local)
        argv = [os.path.join(ARGS.build, "bench", "bench_window_batch"), ARGS.server, ARGS.user,
                ARGS.password, "tree", local]
        result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=900,
                                env=env)
        if result.returncode != 0:
            fail(f"the window's batch exited with {result.returncode}\n"
                 f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
        if not same_tree(os.path.join(ARGS.root, "tree"), os.path.join(local, "tree")):
            fail("the window's batch: the trees differ")
        fields = dict(item.split("=") for item in result.stdout.decode().split())
        stalls.append(float(fields["stall_ms"]))
    verdict = "ok" if max(stalls) <= 50 else "MISSED"
    print(f"Window thread's longest stall, the folder downloaded from the tree's menu on "
          f"loopback, 4 connections: worst {max(stalls):.1f} ms, median "
          f"{statistics.median(stalls):.1f} ms of {ARGS.runs} runs (target <= 50 ms: {verdict})",
          flush=True)


def measure_memory():
    huge = os.path.join(ARGS.root, "huge")
    make_tree(huge, 100, ARGS.memory_files, 0, 16)
    local = os.path.join(ARGS.work, "huge-down")
    os.makedirs(local, exist_ok=True)
    _, out = run(ours("down", ARGS.server, 4, "/huge", local))
    facts = dict(zip(out.split()[::2], out.split()[1::2]))
    peak = int(facts["peak_kib"]) / 1024
    idle = int(facts["idle_kib"]) / 1024
    print(f"Peak memory, download of {ARGS.memory_files:,} files in 100 folders on loopback, 4 "
          f"connections: {peak:.1f} MiB, {peak - idle:.1f} MiB above the logged-in program "
          f"({float(facts['seconds']):.1f} s)", flush=True)
    shutil.rmtree(local, ignore_errors=True)
    shutil.rmtree(huge, ignore_errors=True)


def main():
    global ARGS, LOG, PROXY
    parser = argparse.ArgumentParser()
    for option in ("--build", "--work", "--root", "--server", "--user", "--password"):
        parser.add_argument(option, required=True)
    parser.add_argument("--delay-ms", type=int, default=25)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--memory-files", type=int, default=100_000)
    ARGS = parser.parse_args()
    LOG = os.path.join(ARGS.work, "batch-proxy.log")
    open(LOG, "w").close()
    make_tree(os.path.join(ARGS.root, "tree"), FOLDERS, FILES, 1024, 64 * 1024)
    proxy, PROXY = start_proxy()
    print(f"== Batches of {FILES:,} files of 1-64 KiB in {FOLDERS} folders, through a proxy "
          f"adding {2 * ARGS.delay_ms} ms per round trip; medians of {ARGS.runs} runs",
          flush=True)
    try:
        for direction in ("down", "up"):
            for connections in (4, 1):
                row = Row(direction, connections)
                row.measure()
                row.report()
    finally:
        proxy.terminate()
        proxy.wait()
    measure_stall()
    if ARGS.memory_files:
        measure_memory()


if __name__ == "__main__":
    main()
