# Test sshd: a real OpenSSH server on 127.0.0.1 with its own host key, config and
# test users. Sourced by with-services.sh.
_velkor_sshd_setup() {
  local here dir secrets pw
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  dir="$VELKOR_TEST_RUNDIR/sshd"
  mkdir -p "$dir"
  chmod 700 "$dir"
  # One test password per machine, kept root-only, so that runs in parallel agree.
  secrets=/var/lib/velkor-test
  mkdir -p "$secrets"
  chmod 700 "$secrets"
  if [ ! -s "$secrets/ssh-password" ]; then
    (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$secrets/ssh-password.$$")
    mv -n "$secrets/ssh-password.$$" "$secrets/ssh-password" 2>/dev/null || rm -f "$secrets/ssh-password.$$"
  fi
  pw=$(cat "$secrets/ssh-password")
  local u
  for u in velkor-pw velkor-key; do
    id "$u" >/dev/null 2>&1 || useradd -m -s /bin/bash "$u" 2>/dev/null || id "$u" >/dev/null
  done
  echo "velkor-pw:$pw" | chpasswd
  # The key user gets a password nobody knows, so its account is not locked.
  echo "velkor-key:$(head -c 18 /dev/urandom | base64)" | chpasswd

  # Client key pairs for this run.
  export VELKOR_TEST_SSH_RSA_PASSPHRASE
  VELKOR_TEST_SSH_RSA_PASSPHRASE=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
  ssh-keygen -q -t ed25519 -N '' -C velkor-test-ed25519 -f "$dir/id_ed25519"
  ssh-keygen -q -t rsa -b 3072 -N "$VELKOR_TEST_SSH_RSA_PASSPHRASE" -C velkor-test-rsa -f "$dir/id_rsa"
  # sshd reads authorised keys as the user: keep them where the users can read.
  local keys
  mkdir -p /var/lib/velkor-test-keys
  chmod 755 /var/lib/velkor-test-keys
  keys=$(mktemp -d /var/lib/velkor-test-keys/run.XXXXXX)
  chmod 755 "$keys"
  velkor_on_exit "rm -rf '$keys'"
  cat "$dir/id_ed25519.pub" "$dir/id_rsa.pub" > "$keys/velkor-key"
  cat "$dir/id_ed25519.pub" "$dir/id_rsa.pub" > "$keys/velkor-pw"
  chmod 644 "$keys/velkor-key" "$keys/velkor-pw"
  export VELKOR_TEST_SSHD_AUTHKEYS="$keys/%u"

  local out
  out=$(bash "$here/sshd/start-sshd.sh" "$dir/main")
  export VELKOR_TEST_SSH_HOST=127.0.0.1
  export VELKOR_TEST_SSH_PORT=${out% *}
  export VELKOR_TEST_SSHD_PID=${out#* }
  export VELKOR_TEST_SSHD_LOG="$dir/main/sshd.log"
  export VELKOR_TEST_SSHD_CONFIG="$dir/main/sshd_config"
  export VELKOR_TEST_SSHD_START="$here/sshd/start-sshd.sh"
  export VELKOR_TEST_SSH_USER=velkor-pw
  export VELKOR_TEST_SSH_PASSWORD="$pw"
  export VELKOR_TEST_SSH_KEY_USER=velkor-key
  export VELKOR_TEST_SSH_ED25519_KEY="$dir/id_ed25519"
  export VELKOR_TEST_SSH_RSA_KEY="$dir/id_rsa"
  velkor_on_exit "kill $VELKOR_TEST_SSHD_PID 2>/dev/null"
}
_velkor_sshd_setup
unset -f _velkor_sshd_setup
