#!/usr/bin/env bash
# figures: sftp-download sftp-upload
# 1 GiB over SFTP to the local test sshd, ours against OpenSSH's sftp client in
# batch mode with the same key, in the same run. Ratio = our speed / OpenSSH's.
set -euo pipefail
export QT_LOGGING_RULES="velkor.ssh.debug=false;velkor.ssh.info=false"
bench="$VELKOR_BENCH_BUILD/bench/ssh/bench_sftp"
size_mib=${VELKOR_SFTP_BENCH_MIB:-1024}
user=$VELKOR_TEST_SSH_KEY_USER
home=$(getent passwd "$user" | cut -d: -f6)
work=$(mktemp -d /tmp/velkor-sftp-bench.XXXXXX)
trap 'rm -rf "$work"; rm -f "$home/velkor-bench-"*' EXIT
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/src.bin"
install -o "$user" -m 644 "$work/src.bin" "$home/velkor-bench-src.bin"
sync

openssh() { # openssh get|put
  local cmd
  if [ "$1" = get ]; then cmd="get $home/velkor-bench-src.bin $work/openssh-down.bin"
  else cmd="put $work/src.bin $home/velkor-bench-openssh-up.bin"; fi
  local t0 t1
  t0=$(date +%s.%N)
  echo "$cmd" | sftp -q -b - -i "$VELKOR_TEST_SSH_ED25519_KEY" -P "$VELKOR_TEST_SSH_PORT" \
    -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
    "$user@$VELKOR_TEST_SSH_HOST" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

ours_down=$("$bench" download "$home/velkor-bench-src.bin" "$work/ours-down.bin")
theirs_down=$(openssh get)
cmp -s "$work/src.bin" "$work/ours-down.bin" || { echo "sftp-download: corrupt copy" >&2; exit 1; }
ours_up=$("$bench" upload "$home/velkor-bench-ours-up.bin" "$work/src.bin")
theirs_up=$(openssh put)
cmp -s "$work/src.bin" "$home/velkor-bench-ours-up.bin" || { echo "sftp-upload: corrupt copy" >&2; exit 1; }

report() { # name ours theirs
  awk -v n="$1" -v o="$2" -v t="$3" -v m="$size_mib" \
    'BEGIN { printf "%s: %.1f MiB/s, ratio %.2f\n", n, m / o, t / o }'
}
report sftp-download "$ours_down" "$theirs_down"
report sftp-upload "$ours_up" "$theirs_up"
