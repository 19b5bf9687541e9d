#!/usr/bin/env bash
# figures: shell-output ctrl-c
# shell-output: `cat` of a 256 MiB text file through the SSH shell into the
#   terminal emulator, against OpenSSH's `ssh host cat file >/dev/null`.
# ctrl-c: Ctrl-C during `cat /dev/urandom | base64` until the prompt is back,
#   median of 5, against a 300 ms goal.
set -euo pipefail
bin="$VELKOR_BENCH_BUILD/bench/session/bench_session"
size=$((256 * 1024 * 1024))

# The test user must be able to read the file.
work=$(mktemp -d /tmp/velkor-session-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# (yes ends on SIGPIPE once head has enough)
(set +o pipefail; yes 'The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ' | head -c "$size" > "$work/big.txt")
chmod 644 "$work/big.txt"

ssh_opts=(-p "$VELKOR_TEST_SSH_PORT" -i "$VELKOR_TEST_SSH_ED25519_KEY" -o BatchMode=yes
          -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR)
start=$(date +%s.%N)
ssh "${ssh_opts[@]}" "$VELKOR_TEST_SSH_USER@$VELKOR_TEST_SSH_HOST" cat "$work/big.txt" > /dev/null
end=$(date +%s.%N)
ref=$(echo "$start $end" | awk -v s="$size" '{ printf "%.1f", s / 1048576 / ($2 - $1) }')

secs=$("$bin" shell-output "$work/big.txt" 2>/dev/null)
ours=$(awk -v s="$size" -v t="$secs" 'BEGIN { printf "%.1f", s / 1048576 / t }')
ratio=$(awk -v a="$ours" -v b="$ref" 'BEGIN { printf "%.3f", a / b }')
echo "shell-output: $ours MiB/s, ratio $ratio"

ms=$("$bin" ctrl-c 5 2>/dev/null)
ratio=$(awk -v a="$ms" 'BEGIN { printf "%.3f", a / 300 }')
echo "ctrl-c: $ms ms, ratio $ratio"
