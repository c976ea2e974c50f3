#!/usr/bin/python3
"""Round trips of four everyday actions at a set network delay: ours, curl and lftp side by side.

Called by bench/run.sh with a server that serves a folder holding SUB/ and SUB/small.txt.
Starts delay_proxy.py in front of it, then runs, in turns, each contender doing the same
actions through the proxy: connect and list the login folder, open SUB, Get small.txt, Put
up.txt into SUB and list SUB again. The proxy's log tells which commands each action sent.

How the log is split per action:
- ours: bench_round_trips prints the log's size before and after each action;
- curl and lftp: each does all actions on one connection, with a NOOP between two actions
  (curl -Q, lftp quote). The NOOP and its reply belong to no action; an action's time runs from
  the reply to one NOOP to the next NOOP (from the connection's opening for the first, to QUIT
  for the last), as the client saw them.
A Put is followed by the listing that rebuilds the folder: that listing is the longest tail of
the Put's commands that only moves, lists or sets the type, and is shown apart.

Round trips are counted from the log: 2 for each new control connection (the connection and
the greeting), 1 for each command whose reply the client waited for (a command sent while an
earlier reply was still due rides on that one), 1 more for STOR (the data, then its reply) and
1 for each new data connection.
"""

import argparse
import collections
import os
import statistics
import subprocess
import sys
import time

ACTIONS = [("connect", "Connect + list the login folder"), ("open", "Open a folder"),
           ("get", "Get a small file after the listing"),
           ("put", "Put a small file, then list the folder again")]
LISTING_VERBS = {"CWD", "CDUP", "PWD", "TYPE", "EPSV", "PASV", "MLSD", "LIST", "NLST"}
PATH_VERBS = {"CWD", "MLSD", "LIST", "NLST", "RETR", "STOR", "RNFR", "RNTO", "SIZE", "MDTM"}
WORD_VERBS = {"TYPE", "OPTS", "AUTH", "PROT", "PBSZ", "MODE", "STRU", "SITE"}
STORE_VERBS = {"STOR", "STOU", "APPE"}

Event = collections.namedtuple("Event", "offset seconds connection kind text awaited")


# ---- reading the proxy's log ------------------------------------------------------------------

def read_log(path, offset):
    """The events from `offset` on, each command marked with whether its sender had every
    earlier reply of its connection (the greeting included) in hand."""
    events, sent, replies = [], collections.Counter(), collections.Counter()
    with open(path, "rb") as log:
        log.seek(offset)
        for raw in log:
            seconds, connection, kind, text = raw.decode("utf-8").rstrip("\n").split("\t", 3)
            awaited = None
            if kind == "CMD":
                awaited = replies[connection] - 1 >= sent[connection]
                sent[connection] += 1
            elif kind == "REPLY" and not text.startswith("1"):  # 1xx: more is coming
                replies[connection] += 1
            events.append(Event(offset, float(seconds), connection, kind, text, awaited))
            offset += len(raw)
    return events


def verb(event):
    return event.text.split(" ", 1)[0].upper()


def round_trips(events):
    total = 0
    for event in events:
        if event.kind == "OPEN":
            total += 2
        elif event.kind == "DATA":
            total += 1
        elif event.kind == "CMD":
            total += int(event.awaited) + int(verb(event) in STORE_VERBS)
    return total


def label(event):
    """A command as the report shows it: "+" when it did not wait for the previous reply."""
    name, _, argument = event.text.partition(" ")
    name = name.upper()
    if name in WORD_VERBS and argument:
        name += "-" + argument.split(" ")[0]
    elif name in PATH_VERBS and argument:
        name += f"({argument if len(argument) <= 16 else argument[:13] + '...'})"
    return ("" if event.awaited else "+") + name


def split_listing(events):
    """A Put's own commands, and the listing after them that rebuilds the folder."""
    cut = len(events)
    while cut > 0 and (events[cut - 1].kind != "CMD" or verb(events[cut - 1]) in LISTING_VERBS):
        cut -= 1
    while cut < len(events) and events[cut].kind != "CMD":  # the Put's data connection
        cut += 1
    return events[:cut], events[cut:]


def split_by_markers(events):
    """Per action, its events and seconds, for a client that sent a NOOP between actions."""
    actions, current, start, in_marker = [], [], events[0].seconds, False
    for event in events:
        if event.kind == "CMD" and verb(event) in ("NOOP", "QUIT"):
            actions.append((current, event.seconds - start))
            current, in_marker = [], True
        elif in_marker:
            if event.kind == "REPLY" and not event.text.startswith("1"):
                start, in_marker = event.seconds, False
        else:
            current.append(event)
    if current and not in_marker:  # the client left without QUIT
        actions.append((current, events[-1].seconds - start))
    return actions


# ---- the contenders ---------------------------------------------------------------------------

class Contender:
    """Runs one contender's actions once; `run` returns, per action, its events and seconds."""

    def __init__(self, name):
        self.name = name
        self.local = os.path.join(ARGS.work, "local-" + name)
        os.makedirs(self.local, exist_ok=True)
        with open(os.path.join(self.local, PUT), "w") as out:
            out.write(f"put by {name}\n")

    def run(self):
        for path in (os.path.join(self.local, GET), os.path.join(ARGS.root, ARGS.folder, PUT)):
            if os.path.exists(path):
                os.unlink(path)
        offset = os.path.getsize(ARGS.log)
        printed = execute(self.argv())
        if not os.path.exists(os.path.join(self.local, GET)):
            fail(f"{self.name} did not get {GET}")
        if not os.path.exists(os.path.join(ARGS.root, ARGS.folder, PUT)):
            fail(f"{self.name} did not put {PUT}")
        return self.actions(read_log(ARGS.log, offset), printed)

    def actions(self, events, _printed):
        found = split_by_markers(events)
        if len(found) != len(ACTIONS):
            fail(f"{self.name}: {len(found)} actions in the log, not {len(ACTIONS)}")
        return found


class Ours(Contender):
    def argv(self):
        return [os.path.join(ARGS.build, "bench", "bench_round_trips"), PROXY, ARGS.user,
                ARGS.password, ARGS.folder, GET, PUT, self.local, ARGS.log]

    def actions(self, events, printed):
        """The driver prints each action's log range and its own wall time."""
        found = []
        for line in printed.split("\n"):
            if line.startswith("action="):
                fields = dict(item.split("=") for item in line.split())
                begin, end = int(fields["log_from"]), int(fields["log_to"])
                found.append(([e for e in events if begin <= e.offset < end],
                              float(fields["ms"]) / 1000))
        return found


class Curl(Contender):
    def argv(self):
        """One transfer per URL; a NOOP before every one that starts an action."""
        url = f"ftp://{PROXY}/{ARGS.folder}/"
        transfers = [(False, [f"ftp://{PROXY}/", "-o", "/dev/null"]),
                     (True, [url, "-o", "/dev/null"]),
                     (True, [url + GET, "-o", os.path.join(self.local, GET)]),
                     (True, ["-T", os.path.join(self.local, PUT), url + PUT]),
                     (False, [url, "-o", "/dev/null"])]
        argv = ["curl"]
        for number, (marked, transfer) in enumerate(transfers):
            argv += (["--next"] if number else []) + self.common()
            argv += (["-Q", "NOOP"] if marked else []) + transfer
        return argv

    def common(self):
        return ["-sS", "--ftp-pasv", "-u", f"{ARGS.user}:{ARGS.password}"]


class Lftp(Contender):
    def argv(self):
        host, port = PROXY.rsplit(":", 1)
        script = (f"set ftp:ssl-allow no; set net:max-retries 1; set xfer:clobber on; "
                  f"set cache:enable no; open -u {ARGS.user},{ARGS.password} -p {port} {host}; "
                  f"cls; quote NOOP; cd {ARGS.folder}; cls; quote NOOP; "
                  f"get {GET} -o {os.path.join(self.local, GET)}; quote NOOP; "
                  f"put {os.path.join(self.local, PUT)} -o {PUT}; cls")
        return ["lftp", "-c", script]


def execute(argv):
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                            env=qt_environment())
    if result.returncode != 0:
        fail(f"{' '.join(argv)} exited with {result.returncode}\n"
             f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
    return result.stdout.decode(errors="replace")


def qt_environment():
    runtime = os.path.join(ARGS.work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)


def fail(message):
    print(f"FAILED: {message}", file=sys.stderr)
    sys.exit(1)


# ---- measuring and reporting ------------------------------------------------------------------

def start_proxy():
    global PROXY
    port_file = os.path.join(ARGS.work, "proxy-port")
    open(ARGS.log, "w").close()
    proxy = subprocess.Popen(
        [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                      "delay_proxy.py"),
         "--upstream", ARGS.server, "--delay-ms", str(ARGS.delay_ms), "--log", ARGS.log,
         "--port-file", port_file], stdin=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
            with open(port_file) as text:
                PROXY = f"127.0.0.1:{text.read().strip()}"
            return proxy
        if proxy.poll() is not None:
            fail("the delaying proxy did not start")
        time.sleep(0.1)
    proxy.kill()
    fail("the delaying proxy did not answer in time")


def measure(contenders):
    """Per contender, per action: (events of the first counted round, round trips, seconds)."""
    results = {(c.name, a): [] for c in contenders for a, _ in ACTIONS}
    for number in range(ARGS.runs + 1):
        turn = number % len(contenders)
        for contender in contenders[turn:] + contenders[:turn]:
            found = contender.run()
            if number == 0:
                continue  # the warm-up
            for (action, _), (events, seconds) in zip(ACTIONS, found):
                results[(contender.name, action)].append((events, seconds))
    return results


def summary(runs):
    """The first run's commands, the round trips (a range when the runs differ), the median."""
    trips = sorted({round_trips(events) for events, _ in runs})
    shown = str(trips[0]) if len(trips) == 1 else f"{trips[0]}-{trips[-1]}"
    return runs[0][0], shown, statistics.median(seconds for _, seconds in runs) * 1000


def commands_text(action, events):
    if action != "put":
        return " ".join(label(e) for e in events if e.kind == "CMD")
    own, listing = split_listing(events)
    return f"{commands_text('', own)}  |  {commands_text('', listing)}"


def trips_text(action, events, shown):
    if action != "put":
        return shown
    own, listing = split_listing(events)
    return f"{shown} = {round_trips(own)} + {round_trips(listing)}"


def load():
    with open("/proc/loadavg") as text:
        return " ".join(text.read().split()[:3])


def report(results, names, load_before):
    rtt = 2 * ARGS.delay_ms
    print(f"\n== Round trips at {rtt:g} ms ({ARGS.name} through the delaying proxy; "
          f"{ARGS.runs} interleaved runs after a warm-up, median times)")
    print(f"   load average (1, 5, 15 min): {load_before} before, {load()} after")
    print("   a command marked + did not wait for the previous reply; a Put shows its own"
          " commands | the listing after it")
    rows = []
    for action, title in ACTIONS:
        print(f"{title}")
        cells = []
        for name in names:
            events, trips, milliseconds = summary(results[(name, action)])
            print(f"  {name:5s} {trips_text(action, events, trips):>12s} RTT"
                  f" {milliseconds:6.0f} ms = {milliseconds / rtt:4.1f} x {rtt:g} ms"
                  f"   {commands_text(action, events)}")
            cells.append(f"{trips_text(action, events, trips)} RTT, {milliseconds:.0f} ms")
        rows.append(f"| {title} | " + " | ".join(cells) + " |")
    print(f"\nThe same as a Markdown table ({ARGS.name}, {rtt:g} ms round trip):\n")
    print("| Action | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    print("\n".join(rows))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("build", "work", "root", "server", "user", "password"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--name", default="the server", help="the server's name in the report")
    parser.add_argument("--folder", default="sub")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--delay-ms", type=float, default=25.0, help="one way")
    ARGS = parser.parse_args()
    ARGS.log = os.path.join(ARGS.work, "commands.log")
    contenders = [Ours("ours"), Curl("curl"), Lftp("lftp")]
    load_before = load()
    proxy = start_proxy()
    try:
        results = measure(contenders)
    finally:
        proxy.terminate()
        proxy.wait()
    report(results, [c.name for c in contenders], load_before)


ARGS = None
PROXY = None  # HOST:PORT of the delaying proxy
GET, PUT = "small.txt", "up.txt"

if __name__ == "__main__":
    main()
