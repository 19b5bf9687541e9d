# Secret Service for the credential-store tests: a gnome-keyring-daemon on the
# test session bus, with its keyring files under the scratch folder so the real
# user's keyring is never touched. The login keyring is created with a throwaway
# password and unlocked; it is the default collection.
_kr_home="$VELKOR_TEST_RUNDIR/keyring-home"
mkdir -p "$_kr_home/data" "$_kr_home/runtime"
chmod 700 "$_kr_home/runtime"
printf 'velkor-test-keyring' | env HOME="$_kr_home" XDG_DATA_HOME="$_kr_home/data" XDG_RUNTIME_DIR="$_kr_home/runtime" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$_kr_home/daemon.log" 2>&1 &
_kr_pid=$!
velkor_on_exit "kill $_kr_pid 2>/dev/null; wait $_kr_pid 2>/dev/null"
export VELKOR_TEST_KEYRING=0
# Wait until this daemon owns the Secret Service name: asking earlier would let
# the bus activate a second daemon on the real user's keyring.
for _i in $(seq 1 100); do
  timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.05
done
# Every probe is bounded in time and writes to a file, never into a pipe that a
# stray child could hold open.
_kr_probe="$_kr_home/probe"
for _i in $(seq 1 30); do
  if printf 'probe' | timeout 5 secret-tool store --label='velkor probe' service velkor-probe account probe \
       >/dev/null 2>&1 \
     && timeout 5 secret-tool lookup service velkor-probe account probe >"$_kr_probe" 2>/dev/null </dev/null \
     && [ "$(cat "$_kr_probe")" = probe ]; then
    timeout 5 secret-tool clear service velkor-probe account probe >/dev/null 2>&1 </dev/null || true
    VELKOR_TEST_KEYRING=1
    break
  fi
  sleep 0.2
done
if [ "$VELKOR_TEST_KEYRING" != 1 ]; then
  echo "20-keyring: Secret Service did not come up" >&2
  cat "$_kr_home/daemon.log" >&2 || true
fi
unset _kr_home _kr_pid _kr_probe _i
