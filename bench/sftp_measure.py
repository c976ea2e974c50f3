#!/usr/bin/python3
"""SFTP throughput: Vantreo's library beside OpenSSH's sftp client and curl, on one sshd.

Called by bench/run.sh sftp once bench_transfer is built. Starts OpenSSH's sshd on a free
loopback port with a host key, a user key and a config of its own (root logs in with the key,
SFTP starts in the served folder), moves the file down and up with each contender, interleaved
round by round (round 0 is the warm-up, checked byte for byte), prints medians and ratios, and
stops the server. Vantreo's Get writes the file through to the disk as the window does; the
sftp client's is shown with and without a sync after it.
"""

import argparse
import filecmp
import os
import shutil
import socket
import statistics
import subprocess
import sys
import time


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_sshd(work, served):
    key = os.path.join(work, "host_key")
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
    user_key = os.path.join(work, "user_key")
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", user_key], check=True)
    shutil.copy(user_key + ".pub", os.path.join(work, "authorized_keys"))
    port = free_port()
    config = os.path.join(work, "sshd_config")
    with open(config, "w") as out:
        out.write(f"Port {port}\nListenAddress 127.0.0.1\nHostKey {key}\n"
                  f"PidFile {work}/sshd.pid\nPermitRootLogin prohibit-password\n"
                  f"PasswordAuthentication no\nAuthorizedKeysFile {work}/authorized_keys\n"
                  f"StrictModes no\nSubsystem sftp internal-sftp\n"
                  f"ForceCommand internal-sftp -d {served}\n")
    os.makedirs("/run/sshd", exist_ok=True)
    server = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config],
                              stderr=open(os.path.join(work, "sshd.log"), "w"))
    for _ in range(100):
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                break
        time.sleep(0.05)
    with open(key + ".pub") as public:
        line = " ".join(public.read().split()[:2])
    known_hosts = os.path.join(work, "known_hosts")
    with open(known_hosts, "w") as out:
        out.write(f"[127.0.0.1]:{port} {line}\n")
    return server, port, user_key, known_hosts


def timed(argv, env=None, stdin=None):
    start = time.perf_counter()
    subprocess.run(argv, check=True, env=env, input=stdin, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--size", default="1G")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    served = os.path.join(args.work, "served")
    local = os.path.join(args.work, "local")
    os.makedirs(served, exist_ok=True)
    os.makedirs(local, exist_ok=True)
    source = os.path.join(local, "big.bin")
    subprocess.run(f"head -c {args.size} /dev/urandom > {source}", shell=True, check=True)
    shutil.copy(source, os.path.join(served, "big.bin"))
    server, port, key, known_hosts = start_sshd(args.work, served)
    try:
        measure(args, served, local, source, port, key, known_hosts)
    finally:
        server.terminate()
        server.wait()


def measure(args, served, local, source, port, key, known_hosts):
    ssh_options = ["-i", key, "-o", f"UserKnownHostsFile={known_hosts}",
                   "-o", "StrictHostKeyChecking=yes", "-P", str(port)]
    env = dict(os.environ, VANTREO_BENCH_SSH_KNOWN_HOSTS=known_hosts, VANTREO_BENCH_SSH_KEY=key)
    env.pop("SSH_AUTH_SOCK", None)
    driver = os.path.join(args.build, "bench", "bench_transfer")
    server_text = f"127.0.0.1:{port}"
    url = f"sftp://127.0.0.1:{port}{served}/"
    got = os.path.join(local, "got.bin")
    sftp = ["sftp", "-q", "-b", "-"] + ssh_options + ["root@127.0.0.1"]
    curl = ["curl", "-sS", "-k", "--key", key, "-u", "root:"]
    cases = {
        "download": {
            "vantreo (write-through)": lambda: timed(
                [driver, "get", server_text, "root", "", served, "big.bin", got], env=env),
            "sftp": lambda: timed(sftp, stdin=f"get {served}/big.bin {got}\n".encode()),
            "sftp + sync": lambda: timed(sftp, stdin=f"get {served}/big.bin {got}\n".encode())
            + timed(["sync"]),
            "curl": lambda: timed(curl + [url + "big.bin", "-o", got]),
        },
        "upload": {
            "vantreo": lambda: timed(
                [driver, "put", server_text, "root", "", served, "up.bin", source], env=env),
            "sftp": lambda: timed(sftp, stdin=f"put {source} {served}/up.bin\n".encode()),
            "curl": lambda: timed(curl + ["-T", source, url + "up.bin"]),
        },
    }
    results = {case: {name: [] for name in runs} for case, runs in cases.items()}
    for round_number in range(args.runs + 1):
        for case, contenders in cases.items():
            names = list(contenders)
            names = names[round_number % len(names):] + names[:round_number % len(names)]
            for name in names:
                seconds = contenders[name]()
                checked = got if case == "download" else os.path.join(served, "up.bin")
                if round_number == 0 and not filecmp.cmp(source, checked, shallow=False):
                    sys.exit(f"{case} by {name}: the file differs")
                if round_number > 0:
                    results[case][name].append(seconds)
                os.remove(checked)
    size = os.path.getsize(source)
    for case, contenders in results.items():
        print(f"== SFTP {case} of {size >> 20} MiB on loopback (median of {args.runs})")
        baseline = statistics.median(contenders["sftp"])
        for name, times in contenders.items():
            median = statistics.median(times)
            print(f"  {name:26s} {median:7.2f} s  {size / median / (1 << 20):7.1f} MiB/s"
                  f"  {median / baseline:5.2f}x sftp")


if __name__ == "__main__":
    main()
