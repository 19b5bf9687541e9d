#!/usr/bin/env bash
# figures: zmodem-receive zmodem-send
# 100 MiB of random data through a pipe pair: our receiver against sz and our
# sender against rz, each compared with sz piped into rz in the same run.
# Three alternating rounds (reference, receive, send); each figure is the
# median of its rounds, so a burst of load on a shared machine hits both
# sides alike.
set -euo pipefail
BUILD=${VELKOR_BENCH_BUILD:-build/bench}
BIN="$BUILD/bench/zmodem/zmodem_bench"
ROUNDS=${ZMODEM_BENCH_ROUNDS:-3}
export QT_LOGGING_RULES="velkor.*=false"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/src" "$dir/ours" "$dir/theirs"
head -c $((100 * 1024 * 1024)) /dev/urandom > "$dir/src/data.bin"

# lrzsz to lrzsz: sz's stdout feeds rz's stdin and back (two anonymous pipes).
reference() {
  rm -f "$dir/theirs/data.bin"
  python3 - "$dir" <<'PY'
import subprocess, sys, time, os
d = sys.argv[1]
start = time.monotonic()
rz = subprocess.Popen(["rz", "-y"], cwd=d + "/theirs", stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                      stderr=subprocess.DEVNULL)
sz = subprocess.Popen(["sz", d + "/src/data.bin"], stdin=rz.stdout, stdout=rz.stdin, stderr=subprocess.DEVNULL)
rz.stdin.close(); rz.stdout.close()
ok = rz.wait() == 0 and sz.wait() == 0
elapsed = time.monotonic() - start
print("%.1f" % (os.path.getsize(d + "/src/data.bin") / 1e6 / elapsed) if ok else "0")
PY
  cmp -s "$dir/src/data.bin" "$dir/theirs/data.bin" || { echo "lrzsz reference transfer failed" >&2; exit 1; }
}

refs=() recvs=() sends=()
for ((r = 0; r < ROUNDS; r++)); do
  refs+=("$(reference)")
  rm -f "$dir/ours/data.bin"
  recvs+=("$("$BIN" receive "$dir/src/data.bin" "$dir/ours")")
  cmp -s "$dir/src/data.bin" "$dir/ours/data.bin" || { echo "zmodem-receive: corrupted result" >&2; exit 1; }
  rm -f "$dir/ours/data.bin"
  sends+=("$("$BIN" send "$dir/src/data.bin" "$dir/ours")")
  cmp -s "$dir/src/data.bin" "$dir/ours/data.bin" || { echo "zmodem-send: corrupted result" >&2; exit 1; }
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ref=$(median "${refs[@]}")
recv=$(median "${recvs[@]}")
send=$(median "${sends[@]}")
echo "rounds (MB/s): sz|rz ${refs[*]}; receive ${recvs[*]}; send ${sends[*]}" >&2
ratio() { python3 -c "print('%.2f' % ($1 / $2 if $2 > 0 else 0))"; }
echo "zmodem-receive: $recv MB/s, ratio $(ratio "$recv" "$ref")"
echo "zmodem-send: $send MB/s, ratio $(ratio "$send" "$ref")"
