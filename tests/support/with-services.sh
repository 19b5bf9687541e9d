#!/usr/bin/env bash
# Runs a command with the test peers up. Every tests/support/services.d/*.sh is
# sourced in name order: each starts its service, exports what the tests read
# (VELKOR_TEST_*) and registers its cleanup with velkor_on_exit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VELKOR_IN_DBUS:-}" ]; then
  export VELKOR_IN_DBUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
export VELKOR_TEST_RUNDIR=$(mktemp -d /tmp/velkor-test.XXXXXX)
_cleanups=()
velkor_on_exit() { _cleanups+=("$1"); }
_run_cleanups() {
  for ((i=${#_cleanups[@]}-1; i>=0; i--)); do eval "${_cleanups[$i]}" || true; done
  rm -rf "$VELKOR_TEST_RUNDIR"
}
trap _run_cleanups EXIT
for f in "$here"/services.d/*.sh; do
  [ -e "$f" ] || continue
  # shellcheck disable=SC1090
  source "$f"
done
"$@"
