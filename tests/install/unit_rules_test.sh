#!/usr/bin/env bash
# The shipped systemd units, as installed into a scratch prefix, hold what they promise:
# systemd-analyze verify has nothing to say of them; a unit without its environment file fails
# at once (AssertPathExists names that very file); the start limit trips for a watcher that
# fails at each start, restarted every RestartSec; and ExecReload, run as systemd runs it with
# MAINPID set and no kill program on the PATH, sends SIGHUP to the main process.
#   unit_rules_test.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "systemd-analyze is not installed (Debian package systemd): skipped"
    exit 77
fi
work=$(mktemp -d)
main=""
trap '[ -n "$main" ] && kill "$main" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Installed for real (no DESTDIR), so that the units name a watcher that is there.
"$(dirname "$0")/scratch_install.sh" "$cmake" "$build" "$work/prefix" "" "$work" >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
units="$work/prefix/lib/systemd/system"
cp "$units/nodalyx-watch@.service" "$work/nodalyx-watch@harbour.service"

setting() {  # setting UNIT KEY: the value of KEY= in UNIT (the last, which counts)
    sed -n "s/^$2=//p" "$1" | tail -n 1
}
microseconds() {  # microseconds TIMESPAN, as systemd reads it
    systemd-analyze timespan "$1" 2>/dev/null | sed -n 's/^ *μs: //p'
}

for unit in "$units/nodalyx-watch.service" "$work/nodalyx-watch@harbour.service"; do
    name=$(basename "$unit")
    said=$(systemd-analyze verify --man=no "$unit" 2>&1)
    [ -z "$said" ] || fail "systemd-analyze verify $name: $said"

    environment=$(setting "$unit" EnvironmentFile)
    [ "$(setting "$unit" AssertPathExists)" = "$environment" ] ||
        fail "$name does not assert its environment file $environment"

    restart=$(microseconds "$(setting "$unit" RestartSec)")
    interval=$(microseconds "$(setting "$unit" StartLimitIntervalSec)")
    burst=$(setting "$unit" StartLimitBurst)
    if [ -z "$restart" ] || [ -z "$interval" ] || [ -z "$burst" ]; then
        fail "$name: no RestartSec, StartLimitIntervalSec or StartLimitBurst to read"
    elif [ $((burst * restart)) -ge "$interval" ]; then
        # burst + 1 starts, RestartSec apart, take burst * RestartSec.
        fail "$name: a start every $((restart / 1000000)) s never makes more than $burst in $((interval / 1000000)) s"
    fi

    reload=$(setting "$unit" ExecReload)
    rm -f "$work/hup"
    bash -c 'trap "echo HUP >'"$work/hup"'; exit 0" HUP; while :; do sleep 0.05; done' &
    main=$!
    sleep 0.1
    eval "env -i MAINPID=$main $reload" || fail "$name: ExecReload=$reload failed"
    for _ in $(seq 1 40); do [ -e "$work/hup" ] && break; sleep 0.05; done
    [ -e "$work/hup" ] || fail "$name: ExecReload=$reload sent no SIGHUP to the main process"
    kill "$main" 2>/dev/null
    wait "$main" 2>/dev/null
    main=""
done

[ "$failures" = 0 ] || exit 1
echo "units: verified, asserted set-up, a start limit that trips, SIGHUP on reload"
