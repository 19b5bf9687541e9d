#!/usr/bin/env bash
# figures: sftp-download sftp-upload sftp-download-same-cipher sftp-upload-same-cipher
# 1 GiB over SFTP to the local test sshd, ours against OpenSSH's sftp client in
# batch mode with the same key, in the same run. Ratio = our speed / OpenSSH's.
# sftp-download/-upload compare with OpenSSH as it negotiates by default; the
# -same-cipher figures with OpenSSH forced to the cipher and MAC that our
# client negotiated. Each transfer runs VELKOR_SFTP_BENCH_RUNS times (default 2)
# and the fastest run counts, which keeps other load on the machine from
# deciding the ratio.
set -euo pipefail
export QT_LOGGING_RULES="velkor.ssh.debug=false;velkor.ssh.info=false"
bench="$VELKOR_BENCH_BUILD/bench/ssh/bench_sftp"
size_mib=${VELKOR_SFTP_BENCH_MIB:-1024}
runs=${VELKOR_SFTP_BENCH_RUNS:-2}
user=$VELKOR_TEST_SSH_KEY_USER
home=$(getent passwd "$user" | cut -d: -f6)
work=$(mktemp -d /tmp/velkor-sftp-bench.XXXXXX)
tag=$(basename "$work")
remote_src="$home/$tag-src.bin"
remote_ours="$home/$tag-ours-up.bin"
remote_theirs="$home/$tag-openssh-up.bin"
trap 'rm -rf "$work"; rm -f "$remote_src" "$remote_ours" "$remote_theirs"' EXIT
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/src.bin"
install -o "$user" -m 644 "$work/src.bin" "$remote_src"
sync

openssh() { # openssh get|put [ssh options...]: seconds for one transfer
  local mode=$1 cmd
  shift
  if [ "$mode" = get ]; then cmd="get $remote_src $work/openssh-down.bin"
  else cmd="put $work/src.bin $remote_theirs"; fi
  local t0 t1
  t0=$(date +%s.%N)
  echo "$cmd" | sftp -q -b - "$@" -i "$VELKOR_TEST_SSH_ED25519_KEY" -P "$VELKOR_TEST_SSH_PORT" \
    -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
    "$user@$VELKOR_TEST_SSH_HOST" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

ours_down='' ours_up='' theirs_down='' theirs_up='' same_down='' same_up='' algos=''
for ((i = 0; i < runs; i++)); do
  read -r t cipher mac < <("$bench" download "$remote_src" "$work/ours-down.bin")
  ours_down=$(min "$ours_down" "$t")
  algos="$cipher $mac"
  cmp -s "$work/src.bin" "$work/ours-down.bin" || { echo "sftp-download: corrupt copy" >&2; exit 1; }
  rm -f "$work/ours-down.bin"
  theirs_down=$(min "$theirs_down" "$(openssh get)")
  same_down=$(min "$same_down" "$(openssh get -c "$cipher" -o MACs="$mac")")
  cmp -s "$work/src.bin" "$work/openssh-down.bin" || { echo "openssh download: corrupt copy" >&2; exit 1; }
  rm -f "$work/openssh-down.bin"

  read -r t cipher mac < <("$bench" upload "$remote_ours" "$work/src.bin")
  ours_up=$(min "$ours_up" "$t")
  cmp -s "$work/src.bin" "$remote_ours" || { echo "sftp-upload: corrupt copy" >&2; exit 1; }
  theirs_up=$(min "$theirs_up" "$(openssh put)")
  same_up=$(min "$same_up" "$(openssh put -c "$cipher" -o MACs="$mac")")
done

report() { # name ours theirs
  awk -v n="$1" -v o="$2" -v t="$3" -v m="$size_mib" \
    'BEGIN { printf "%s: %.1f MiB/s, ratio %.2f\n", n, m / o, t / o }'
}
echo "sftp: our client negotiated $algos" >&2
report sftp-download "$ours_down" "$theirs_down"
report sftp-upload "$ours_up" "$theirs_up"
report sftp-download-same-cipher "$ours_down" "$same_down"
report sftp-upload-same-cipher "$ours_up" "$same_up"
