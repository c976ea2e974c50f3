#!/usr/bin/env bash
# Benchmarks Vantreo side by side with curl and lftp against vsftpd on loopback; prints ratios.
#
#   bench/run.sh               everything
#   bench/run.sh round-trips   only the round trips of connect, open, Get and Put
#   bench/run.sh tls           only the TLS rows: Get and Put over explicit TLS beside
#                              curl --ssl-reqd, and the commands of a TLS connect
#   bench/run.sh window        only opening the large folder and start-up
#   bench/run.sh batch         only the batches: 1,000 small files down and up through the
#                              delaying proxy beside lftp mirror, and a 100,000-file tree's
#                              peak memory (batch.py)
#   bench/run.sh delete        only deleting a folder of 1,000 files through the delaying
#                              proxy, beside lftp's rm -r
#   bench/run.sh resume        a 1 GiB Get through the delaying proxy, every connection cut
#                              when half the file has crossed; the Get connects again and goes
#                              on; the proxy counts the data bytes that crossed in all
#   bench/run.sh sftp          only SFTP: Get and Put beside OpenSSH's sftp and curl sftp://,
#                              on an sshd of its own (bench/sftp_measure.py)
#
# Installs what is missing (apt), builds the programs in Release into build-bench/ (or
# $VANTREO_BENCH_BUILD_DIR), prepares a served folder under /tmp (a 1 GiB file of random bytes,
# a folder of 32,766 entries), serves it with vsftpd on 127.0.0.1 and measures. The round trips
# are then counted on a small folder, through a proxy that delays each way (delay_proxy.py),
# with vsftpd (no MLSD) and with pyftpdlib (MLSD). Needs root (vsftpd serves as a system user of
# its own). Everything it makes under /tmp is removed and the servers stopped when it ends,
# however it ends. The TLS rows use a second vsftpd on the same folder, offering explicit TLS with
# a self-signed certificate made at start; both clients pin its key.
#
# VANTREO_BENCH_RUNS       timed runs of each contender after the warm-up (default 5)
# VANTREO_BENCH_MAX_LOAD   wait (up to 10 minutes) until the 1-minute load average is below this
# VANTREO_BENCH_JOBS       parallel compile jobs (default 1: the machine is shared)
# VANTREO_BENCH_DELAY_MS   the proxy's delay each way for the round trips (default 25)
# VANTREO_BENCH_SIZE       size of the served file, as head -c takes it (default 1G; smaller
#                          only to check the scripts quickly)
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTREO_BENCH_BUILD_DIR:-$top/build-bench}"
runs="${VANTREO_BENCH_RUNS:-5}"
entries=32766
work=""
server_pids=()
measure_pid=""

install_packages() {
  "$top/scripts/install-deps.sh"
  local wanted=(lftp curl time coreutils) missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -o DPkg::Lock::Timeout=600
  apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

build_programs() {
  local targets=("$@")
  # Warnings stay warnings here: GCC 12 at -O3 reports a false -Wrestrict in std::string.
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREO_WERROR=OFF >/dev/null
  cmake --build "$build" --target "${targets[@]}" -j"${VANTREO_BENCH_JOBS:-1}"
}

# Stops one server (and, should it not end, the server processes it started).
stop_server() {
  local pid="$1"
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    for child in $(pgrep -P "$pid" || true); do kill -KILL -- "-$child" 2>/dev/null || true; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

stop_servers() {
  local pid
  for pid in "${server_pids[@]}"; do stop_server "$pid"; done
  server_pids=()
}

# Stops the measurement and the servers, removes /tmp files.
cleanup() {
  set +e
  if [ -n "$measure_pid" ]; then
    kill -TERM "$measure_pid" 2>/dev/null
    wait "$measure_pid" 2>/dev/null
  fi
  stop_servers
  [ -n "$work" ] && rm -rf "$work"
  return 0
}

prepare_folder() {
  local root="$1"
  mkdir -p "$root/many" "$root/up"
  echo "writing ${VANTREO_BENCH_SIZE:-1G} of random bytes and $entries entries under $root" >&2
  head -c "${VANTREO_BENCH_SIZE:-1G}" /dev/urandom >"$root/big.bin"
  (cd "$root/many" && seq -f 'entry-%05g.dat' 1 "$entries" | xargs touch)
}

start_server() {
  local root="$1" login="$2" kind="${3:-vsftpd}"
  "$build/bench/bench_serve" "$root" "$login" "$kind" &
  local pid=$!
  server_pids+=("$pid")
  for _ in $(seq 300); do
    [ -s "$login" ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "$kind did not start" >&2; return 1; }
    sleep 0.1
  done
  echo "$kind did not answer in time" >&2
  return 1
}

wait_for_low_load() {
  [ -n "${VANTREO_BENCH_MAX_LOAD:-}" ] || return 0
  for _ in $(seq 60); do
    awk -v max="$VANTREO_BENCH_MAX_LOAD" '{ exit !($1 < max) }' /proc/loadavg && return 0
    echo "load $(cut -d' ' -f1-3 /proc/loadavg): waiting for it to fall below $VANTREO_BENCH_MAX_LOAD" >&2
    sleep 10
  done
  echo "load stayed high; measuring anyway" >&2
}

# In the background so that a signal reaches the trap at once, not after the measurement.
run_python() {
  /usr/bin/python3 "$@" &
  measure_pid=$!
  wait "$measure_pid"
  measure_pid=""
}

# parts: all (plain and TLS rows), tls or window.
measure_throughput() {
  local parts="$1"
  prepare_folder "$work/served"
  start_server "$work/served" "$work/login"
  start_server "$work/served" "$work/tls-login" vsftpd-tls
  local server user password _ tls_server pin
  read -r server user password _ <"$work/login"
  read -r tls_server _ _ _ _ pin <"$work/tls-login"
  wait_for_low_load
  run_python "$top/bench/measure.py" --build "$build" --work "$work" \
    --root "$work/served" --source "$work/served/big.bin" --server "$server" \
    --user "$user" --password "$password" --folder many --entries "$entries" --runs "$runs" \
    --bytes "$(stat -c %s "$work/served/big.bin")" --tls-server "$tls_server" --tls-pin "$pin" \
    --parts "$parts"
  stop_servers
}

# A folder with one subfolder holding one small file, served by each server in turn.
measure_round_trips() {
  local kind server user password _
  for kind in vsftpd pyftpdlib; do
    local base="$work/round-trips-$kind"
    mkdir -p "$base/served/sub" "$base/work"
    echo "a small file" >"$base/served/sub/small.txt"
    start_server "$base/served" "$base/login" "$kind"
    read -r server user password _ <"$base/login"
    wait_for_low_load
    run_python "$top/bench/round_trips.py" --build "$build" --work "$base/work" \
      --root "$base/served" --server "$server" --user "$user" --password "$password" \
      --name "$kind" --runs "$runs" --delay-ms "${VANTREO_BENCH_DELAY_MS:-25}"
    stop_servers
  done
}

# Starts delay_proxy.py relaying unread from 127.0.0.2 to the server described by LOGIN_FILE,
# and waits until it listens.
start_mirror_proxy() {
  local login="$1" log="$2" server ports _
  read -r server _ _ _ ports _ <"$login"
  rm -f "$log.port"
  /usr/bin/python3 "$top/bench/delay_proxy.py" --upstream "$server" --mirror 127.0.0.2 \
    --data-ports "$ports" --delay-ms "${VANTREO_BENCH_DELAY_MS:-25}" --log "$log" \
    --port-file "$log.port" &
  server_pids+=("$!")
  for _ in $(seq 100); do [ -s "$log.port" ] && return 0; sleep 0.1; done
  echo "the delaying proxy did not start" >&2
  return 1
}

# The proxy cannot read an encrypted control connection: the library's trace
# tells the commands of connect + list, plain and over TLS, against vsftpd, and a proxy that
# relays the bytes unread gives the time they take.
measure_login_commands() {
  local base="$work/login-commands" kind serve server user password _ pin
  local rtt
  rtt="$(awk -v delay="${VANTREO_BENCH_DELAY_MS:-25}" 'BEGIN { print 2 * delay }')"
  mkdir -p "$base/served/sub"
  echo "a small file" >"$base/served/sub/small.txt"
  echo
  echo "== Connect + list the login folder on vsftpd: plain (no TLS offered) and explicit TLS"
  echo "   commands from the library's trace, round trips counted from them;"
  echo "   measured through a proxy adding $rtt ms per round trip (median of $runs)"
  for kind in plain tls; do
    serve=vsftpd
    [ "$kind" = tls ] && serve=vsftpd-tls
    start_server "$base/served" "$base/$kind-login" "$serve"
    start_mirror_proxy "$base/$kind-login" "$base/$kind-proxy.log"
    read -r server user password _ _ pin <"$base/$kind-login"
    "$build/bench/bench_login_commands" "$kind" "127.0.0.2:${server##*:}" "$user" "$password" \
      "$rtt" "$runs" ${pin:+"$pin"}
    stop_servers
  done
}

# 1,000 small files down and up with our batch engine and with lftp mirror, through the
# delaying proxy; then the peak memory of a 100,000-file download on loopback.
measure_batch() {
  local base="$work/batch" server user password _
  mkdir -p "$base/served/up" "$base/work"
  start_server "$base/served" "$base/login"
  read -r server user password _ <"$base/login"
  wait_for_low_load
  run_python "$top/bench/batch.py" --build "$build" --work "$base/work" --root "$base/served" \
    --server "$server" --user "$user" --password "$password" \
    --delay-ms "${VANTREO_BENCH_DELAY_MS:-25}" --runs "$runs"
  stop_servers
}

# A folder of 1,000 small files, written afresh before each run, deleted through the proxy.
measure_delete() {
  local base="$work/delete" server user password login _
  mkdir -p "$base/served"
  start_server "$base/served" "$base/login"
  read -r server user password login _ <"$base/login"
  wait_for_low_load
  run_python "$top/bench/delete_tree.py" --build "$build" --work "$base" --root "$base/served" \
    --server "$server" --user "$user" --password "$password" --login "$login" --runs "$runs" \
    --delay-ms "${VANTREO_BENCH_DELAY_MS:-25}"
  stop_servers
}

# A Get cut off at half the file by the proxy, then resumed by the library's own retry.
measure_resume() {
  local base="$work/resume" server user password _ size port total
  mkdir -p "$base/served" "$base/local"
  echo "writing ${VANTREO_BENCH_SIZE:-1G} of random bytes under $base" >&2
  head -c "${VANTREO_BENCH_SIZE:-1G}" /dev/urandom >"$base/served/big.bin"
  size="$(stat -c %s "$base/served/big.bin")"
  start_server "$base/served" "$base/login"
  read -r server user password _ <"$base/login"
  /usr/bin/python3 "$top/bench/delay_proxy.py" --upstream "$server" \
    --delay-ms "${VANTREO_BENCH_DELAY_MS:-25}" --log "$base/proxy.log" \
    --port-file "$base/proxy.port" --cut-at "$((size / 2))" &
  server_pids+=("$!")
  for _ in $(seq 100); do [ -s "$base/proxy.port" ] && break; sleep 0.1; done
  port="$(cat "$base/proxy.port")"
  wait_for_low_load
  local start end
  start="$(date +%s.%N)"
  "$build/bench/bench_transfer" resume-get "127.0.0.1:$port" "$user" "$password" / big.bin \
    "$base/local/big.bin"
  end="$(date +%s.%N)"
  cmp "$base/served/big.bin" "$base/local/big.bin" || { echo "the resumed file differs" >&2; return 1; }
  grep -q $'\tCUT\t' "$base/proxy.log" || { echo "the proxy never cut the transfer" >&2; return 1; }
  total="$(awk -F'\t' '$3 == "BYTES" { last = $4 } END { print last }' "$base/proxy.log")"
  echo
  echo "== Resume: a $size-byte Get cut at half, then resumed (${VANTREO_BENCH_DELAY_MS:-25} ms each way)"
  awk -v total="$total" -v size="$size" -v start="$start" -v end="$end" 'BEGIN {
    printf "data bytes through the proxy: %d = %.4f x the file (target <= 1.01); %.1f s in all\n",
      total, total / size, end - start }'
  stop_servers
}

main() {
  local part="${1:-all}"
  case "$part" in
    all | round-trips | tls | window | batch | delete | resume | sftp) ;;
    *) echo "usage: bench/run.sh [round-trips|tls|window|batch|delete|resume|sftp]" >&2; exit 2 ;;
  esac
  [ "$(id -u)" -eq 0 ] || { echo "bench/run.sh needs root (vsftpd's test user)" >&2; exit 1; }
  # Nothing in the window part moves the big file.
  [ "$part" = window ] && export VANTREO_BENCH_SIZE="${VANTREO_BENCH_SIZE:-1M}"
  install_packages
  case "$part" in
    all) build_programs bench ;;
    round-trips) build_programs bench_serve bench_round_trips bench_login_commands ;;
    tls) build_programs bench_serve bench_transfer bench_login_commands ;;
    window) build_programs vantreo bench_serve bench_expand bench_bare_window ;;
    batch) build_programs bench_serve bench_batch bench_window_batch ;;
    delete) build_programs bench_serve bench_delete_tree ;;
    resume) build_programs bench_serve bench_transfer ;;
    sftp) build_programs bench_transfer ;;
  esac
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  work="$(mktemp -d /tmp/vantreo-bench-XXXXXX)"
  if [ "$part" = batch ]; then
    measure_batch
    return
  fi
  if [ "$part" = sftp ]; then
    run_python "$top/bench/sftp_measure.py" --build "$build" --work "$work" \
      --size "${VANTREO_BENCH_SIZE:-1G}" --runs "$runs"
    return
  fi
  if [ "$part" = resume ]; then
    measure_resume
    return
  fi
  case "$part" in
    all | tls | window) measure_throughput "$part" ;;
  esac
  [ "$part" = window ] && return
  if [ "$part" = delete ]; then
    measure_delete
    return
  fi
  [ "$part" = tls ] || measure_round_trips
  measure_login_commands
  [ "$part" = all ] && measure_delete
  [ "$part" = all ] && measure_batch
  return 0
}

main "$@"
