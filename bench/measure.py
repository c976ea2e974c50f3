#!/usr/bin/python3
"""Runs Vantreo's programs and curl/lftp side by side, interleaved, and prints ratios.

Called by bench/run.sh once the programs are built, the folder is prepared and vsftpd serves it.
Each round runs every contender of every case once (the order turns from round to round);
round 0 is the warm-up, whose results are checked in full (bytes compared, entries counted).
Every later round is checked by size and count, and figures are medians of those rounds.
"""

import argparse
import filecmp
import os
import statistics
import subprocess
import sys
import time

GIB = 1 << 30
MIB = 1 << 20


class Run:
    def __init__(self, seconds, cpu_seconds, max_rss, stdout):
        self.seconds = seconds
        self.cpu_seconds = cpu_seconds  # user + system: less swayed by other load than wall time
        self.max_rss = max_rss  # bytes
        self.stdout = stdout


def timed(argv, cwd=None, env=None):
    """Wall time, CPU time and peak resident memory of one command, from start to exit.

    The peak comes from /usr/bin/time, a small forking parent: a child that Python starts
    itself inherits Python's own peak at exec, which would hide the command's. The CPU time
    is wait4's, in microseconds (time's own share is about a millisecond).
    """
    out_path, err_path, rss_path = (os.path.join(ARGS.work, name)
                                    for name in ("stdout.txt", "stderr.txt", "maxrss.txt"))
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-q", "-f", "%M", "-o", rss_path, *argv],
                                 cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    with open(out_path, "rb") as out:
        stdout = out.read().decode(errors="replace")
    if child.returncode != 0:
        with open(err_path, "rb") as err:
            detail = err.read().decode(errors="replace")
        fail(f"{' '.join(argv)} exited with {child.returncode}\n{stdout}{detail}")
    with open(rss_path) as rss:
        max_rss = int(rss.read().split()[-1]) * 1024
    return Run(seconds, usage.ru_utime + usage.ru_stime, max_rss, stdout)


def fail(message):
    print(f"FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def remove(path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def check_copy(path, warm_up):
    size = os.path.getsize(path) if os.path.exists(path) else -1
    if size != ARGS.bytes:
        fail(f"{path} has {size} bytes, not {ARGS.bytes}")
    if warm_up and not filecmp.cmp(path, ARGS.source, shallow=False):
        fail(f"{path} differs from the served file")


def count_entries(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return len([line for line in lines if line.split()[-1] not in (".", "..")])


def check_entries(count, what):
    if count != ARGS.entries:
        fail(f"{what} showed {count} entries, not {ARGS.entries}")


# ---- the contenders ---------------------------------------------------------------------------

def ftp_url(path):
    return f"ftp://{ARGS.server}/{path}"


def lftp(commands):
    host, port = ARGS.server.rsplit(":", 1)
    script = (f"set ftp:ssl-allow no; set net:max-retries 1; set xfer:clobber on; "
              f"open -u {ARGS.user},{ARGS.password} -p {port} {host}; {commands}")
    return ["lftp", "-c", script]


def curl(*arguments):
    return ["curl", "-sS", "--ftp-pasv", "-u", f"{ARGS.user}:{ARGS.password}", *arguments]


def ours(mode, directory, name, local):
    """The driver calls the library as the window does: change to the folder, then the file."""
    return [os.path.join(ARGS.build, "bench", "bench_transfer"), mode, ARGS.server, ARGS.user,
            ARGS.password, directory, name, local]


def tls_url(path):
    return f"ftp://{ARGS.tls_server}/{path}"


def ours_tls(mode, directory, name, local):
    """The same driver on the TLS server, with its key pinned before the connect."""
    return [os.path.join(ARGS.build, "bench", "bench_transfer"), mode, ARGS.tls_server,
            ARGS.user, ARGS.password, directory, name, local, ARGS.tls_pin]


def curl_tls(*arguments):
    """curl with TLS required, the key pinned, and TLS 1.2 as our library has it."""
    return curl("--ssl-reqd", "--tls-max", "1.2", "-k", "--pinnedpubkey", ARGS.tls_pin,
                *arguments)


def download(label, argv_for):
    """A contender that fetches the 1 GiB file into a local file named after it."""
    local = os.path.join(ARGS.work, "local", f"{label.split()[0]}.bin")

    def run(warm_up):
        remove(local)
        os.sync()  # no earlier write-back competes with this run
        result = timed(argv_for(local))
        check_copy(local, warm_up)
        remove(local)
        return result
    return label, run


def upload(label, argv_for):
    """A contender that stores the 1 GiB file in the served folder up/, under a name of its own."""
    name = f"{label.split()[0]}.bin"
    served = os.path.join(ARGS.root, "up", name)

    def run(warm_up):
        remove(served)
        os.sync()
        result = timed(argv_for(name))
        check_copy(served, warm_up)
        remove(served)
        return result
    return label, run


def listing(label, argv, count):
    def run(_warm_up):
        result = timed(argv)
        check_entries(count(result), label)
        return result
    return label, run


def qt_environment():
    runtime = os.path.join(ARGS.work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)


def window_start(label, program):
    env = dict(qt_environment(), VANTREO_EXIT_AFTER_SHOW="1",
               XDG_DATA_HOME=os.path.join(ARGS.work, "data"))
    home = os.path.join(ARGS.work, "home")
    os.makedirs(home, exist_ok=True)
    return label, lambda _warm_up: timed([program], cwd=home, env=env)


def expand_in_window(warm_up):
    argv = [os.path.join(ARGS.build, "bench", "bench_expand"), ARGS.server, ARGS.user,
            ARGS.password, ARGS.folder]
    result = timed(argv, env=qt_environment())
    fields = dict(item.split("=") for item in result.stdout.split())
    check_entries(int(fields["entries"]), "the window")
    if fields["last_visible"] != "1":
        fail("the window's last entry is not in view")
    result.seconds = float(fields["expand_ms"]) / 1000  # the double-click alone
    result.cpu_seconds = float(fields["cpu_ms"]) / 1000
    result.stall_ms = float(fields["stall_ms"])
    return result


def get_in_window(_warm_up):
    local = os.path.join(ARGS.work, "window-local")
    os.makedirs(local, exist_ok=True)
    argv = [os.path.join(ARGS.build, "bench", "bench_window_get"), ARGS.server, ARGS.user,
            ARGS.password, "big.bin", local]
    result = timed(argv, env=qt_environment())
    fields = dict(item.split("=") for item in result.stdout.split())
    check_copy(os.path.join(local, "big.bin"), _warm_up)
    result.stall_ms = float(fields["stall_ms"])
    return result


def tls_cases():
    source = ARGS.source
    return [
        ("tls download", 1, [
            download("ours-tls (fdatasync)",
                     lambda out: ours_tls("get", "/", "big.bin", out)),
            download("curl-tls --ssl-reqd", lambda out: curl_tls("-o", out, tls_url("big.bin"))),
            download("curl-tls --ssl-reqd + sync -d",
                     lambda out: ["sh", "-c", f'"$@" && sync -d {out}', "sh",
                                  *curl_tls("-o", out, tls_url("big.bin"))]),
        ]),
        ("tls upload", 1, [
            upload("ours-tls", lambda name: ours_tls("put", "/up", name, source)),
            upload("curl-tls --ssl-reqd -T",
                   lambda name: curl_tls("-T", source, tls_url("up/" + name))),
        ]),
    ]


def cases():
    if ARGS.parts == "tls":
        return tls_cases()
    if ARGS.parts == "window":
        return [case for case in plain_cases() if case[0] in WINDOW_CASES]
    return plain_cases() + (tls_cases() if ARGS.tls_server else [])


WINDOW_CASES = ("expand", "start-up")


def plain_cases():
    source = ARGS.source
    listed = os.path.join(ARGS.work, "listing.txt")

    def listed_count(_result):
        with open(listed, encoding="utf-8", errors="replace") as text:
            return count_entries(text.read())

    return [
        ("download", 1, [
            download("ours (fdatasync)", lambda out: ours("get", "/", "big.bin", out)),
            download("lftp get", lambda out: lftp(f"get big.bin -o {out}")),
            download("curl", lambda out: curl("-o", out, ftp_url("big.bin"))),
            download("lftp get + sync -d",
                     lambda out: ["sh", "-c", f'"$@" && sync -d {out}', "sh",
                                  *lftp(f"get big.bin -o {out}")]),
        ]),
        ("upload", 1, [
            upload("ours", lambda name: ours("put", "/up", name, source)),
            upload("curl -T", lambda name: curl("-T", source, ftp_url("up/" + name))),
            upload("lftp put", lambda name: lftp(f"put {source} -o up/{name}")),
        ]),
        ("expand", 1, [
            ("ours (double-click to painted tree)", expand_in_window),
            listing("curl LIST", curl("-o", listed, ftp_url(ARGS.folder + "/")), listed_count),
            listing("lftp cls -l", lftp(f"cls -l {ARGS.folder}/"),
                    lambda result: count_entries(result.stdout)),
        ]),
        ("window get", 1, [
            ("ours (Get in the window)", get_in_window),
        ]),
        ("start-up", 3, [
            window_start("ours", os.path.join(ARGS.build, "vantreo")),
            window_start("bare Qt window", os.path.join(ARGS.build, "bench", "bench_bare_window")),
        ]),
        ("idle", 1, [
            ("ours idle (log in, change folder)", lambda _w: timed(ours("idle", "/", "-", "-"))),
        ]),
    ]


# ---- running and reporting --------------------------------------------------------------------

def measure(all_cases):
    results = {(case, label): [] for case, _, contenders in all_cases for label, _ in contenders}
    for round_number in range(ARGS.runs + 1):
        warm_up = round_number == 0
        print(f"round {round_number}{' (warm-up, full checks)' if warm_up else ''}: "
              f"load {load()}", file=sys.stderr, flush=True)
        for case, repeat, contenders in all_cases:
            for _ in range(repeat):
                turn = round_number % len(contenders)
                for label, run in contenders[turn:] + contenders[:turn]:
                    result = run(warm_up)
                    if not warm_up:
                        results[(case, label)].append(result)
    return results


def load():
    with open("/proc/loadavg") as text:
        return " ".join(text.read().split()[:3])


def median_seconds(runs):
    return statistics.median(run.seconds for run in runs)


def ratio_line(name, ours_runs, peer_label, peer_runs, target):
    ratio = median_seconds(ours_runs) / median_seconds(peer_runs)
    cpu_ratio = (statistics.median(run.cpu_seconds for run in ours_runs) /
                 statistics.median(run.cpu_seconds for run in peer_runs))
    verdict = "" if target is None else (" ok" if ratio <= target else " MISSED")
    goal = "" if target is None else f"  (target <= {target:.1f}x{verdict})"
    print(f"  {name} / {peer_label}: {ratio:.2f}x{goal}   [cpu time {cpu_ratio:.2f}x]")
    return ratio


def print_times(results, case, unit=1.0, suffix="s"):
    for (name, label), runs in results.items():
        if name != case:
            continue
        times = sorted(run.seconds * unit for run in runs)
        shown = " ".join(f"{t:.2f}" if suffix == "s" else f"{t:.0f}" for t in times)
        cpu = statistics.median(run.cpu_seconds for run in runs) * unit
        print(f"  {label:36s} median {median_seconds(runs) * unit:8.2f} {suffix}  cpu {cpu:7.2f}"
              f" {suffix}  max RSS {max(r.max_rss for r in runs) / MIB:5.1f} MiB  [{shown}]")


def report(results):
    r = lambda case, label: results[(case, label)]
    print("\n== Download 1 GiB to a local file")
    print("   ours makes the file durable (fdatasync, then rename); lftp and curl leave it in the"
          " page cache")
    print_times(results, "download")
    ratio_line("ours", r("download", "ours (fdatasync)"), "lftp get",
               r("download", "lftp get"), 1.0)
    ratio_line("ours", r("download", "ours (fdatasync)"), "curl", r("download", "curl"), None)
    ratio_line("ours", r("download", "ours (fdatasync)"), "lftp get + sync -d",
               r("download", "lftp get + sync -d"), None)
    print("\n== Upload 1 GiB")
    print_times(results, "upload")
    ratio_line("ours", r("upload", "ours"), "curl -T", r("upload", "curl -T"), 1.0)
    ratio_line("ours", r("upload", "ours"), "lftp put", r("upload", "lftp put"), None)
    report_window(results)
    report_stalls(results, ("window get", "ours (Get in the window)"))
    report_memory(results)


def report_window(results):
    r = lambda case, label: results[(case, label)]
    print(f"\n== Expand a folder of {ARGS.entries} entries (ours: in the window, offscreen;"
          " peers: whole command)")
    print_times(results, "expand", 1000, "ms")
    ours_expand = r("expand", "ours (double-click to painted tree)")
    ratio_line("ours", ours_expand, "curl LIST", r("expand", "curl LIST"), 1.0)
    ratio_line("ours", ours_expand, "lftp cls -l", r("expand", "lftp cls -l"), None)
    print("\n== Start-up to the window's first paint (process start to exit right after it,"
          " offscreen)")
    print_times(results, "start-up", 1000, "ms")
    ratio_line("ours", r("start-up", "ours"), "bare Qt window",
               r("start-up", "bare Qt window"), 1.5)


def report_tls(results):
    r = lambda case, label: results[(case, label)]
    size = f"{ARGS.bytes / GIB:g} GiB" if ARGS.bytes >= GIB else f"{ARGS.bytes / MIB:g} MiB"
    print(f"\n== Over explicit TLS (AUTH TLS, TLS 1.2, the server's key pinned by both):"
          f" download {size}")
    print("   ours makes the file durable (fdatasync, then rename); curl leaves it in the"
          " page cache")
    print_times(results, "tls download")
    ours_get = r("tls download", "ours-tls (fdatasync)")
    for peer in ("curl-tls --ssl-reqd", "curl-tls --ssl-reqd + sync -d"):
        ratio_line("ours", ours_get, peer.replace("curl-tls", "curl"), r("tls download", peer),
                   None)
    print(f"\n== Over explicit TLS: upload {size}")
    print_times(results, "tls upload")
    ratio_line("ours", r("tls upload", "ours-tls"), "curl --ssl-reqd -T",
               r("tls upload", "curl-tls --ssl-reqd -T"), None)


def report_stalls(results, *more):
    print("\n== The window thread's longest stall (lateness of a 10 ms timer; target <= 50 ms)")
    for case, label in (("expand", "ours (double-click to painted tree)"), *more):
        stalls = sorted(run.stall_ms for run in results[(case, label)])
        verdict = "ok" if stalls[-1] <= 50 else "MISSED"
        print(f"  {case}: median {stalls[len(stalls) // 2]:.1f} ms, worst {stalls[-1]:.1f} ms"
              f"  ({verdict})")


def report_memory(results):
    idle = max(run.max_rss for run in results[("idle", "ours idle (log in, change folder)")])
    print("\n== Peak memory (max RSS) of our transfer program")
    print(f"  idle (logged in, no transfer): {idle / MIB:.1f} MiB")
    for case, label in (("download", "ours (fdatasync)"), ("upload", "ours")):
        peak = max(run.max_rss for run in results[(case, label)])
        extra = (peak - idle) / MIB
        verdict = "ok" if extra <= 16 else "MISSED"
        sign = "+" if extra >= 0 else "-"  # a peak under the idle one is the readings' spread
        print(f"  {case}: {peak / MIB:.1f} MiB = idle {sign} {abs(extra):.1f} MiB"
              f"  (target <= idle + 16 MiB {verdict})")
    window = max(run.max_rss for run in results[("start-up", "ours")])
    print(f"  the window program at start-up: {window / MIB:.1f} MiB")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("build", "work", "root", "source", "server", "user", "password", "folder"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--entries", type=int, required=True)
    parser.add_argument("--bytes", type=int, default=GIB, help="size of the served file")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--tls-server", help="HOST:PORT of the same folder over explicit TLS")
    parser.add_argument("--tls-pin", help="the TLS server's key, sha256//<base64>")
    parser.add_argument("--parts", choices=("all", "tls", "window"), default="all")
    ARGS = parser.parse_args()
    if (ARGS.tls_server is None) != (ARGS.tls_pin is None) or (
            ARGS.parts == "tls" and not ARGS.tls_server):
        parser.error("--tls-server and --tls-pin go together, and --parts tls needs them")
    os.makedirs(os.path.join(ARGS.work, "local"), exist_ok=True)
    before = load()
    results = measure(cases())
    print(f"\nVantreo benchmarks: vsftpd on {ARGS.server}, {ARGS.runs} interleaved runs after a"
          f" checked warm-up, medians; {os.cpu_count()} cores")
    if ARGS.tls_server:
        print(f"TLS rows: vsftpd with a self-signed certificate on {ARGS.tls_server}")
    print(f"load average (1, 5, 15 min): {before} before, {load()} after")
    if ARGS.parts == "all":
        report(results)
    if ARGS.parts == "window":
        report_window(results)
        report_stalls(results)
    if ARGS.parts != "window" and ARGS.tls_server:
        report_tls(results)


ARGS = None

if __name__ == "__main__":
    main()
