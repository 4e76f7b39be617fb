#!/usr/bin/env bash
# The Debian package under a running systemd, as a sysop meets it: a minimal Debian of this
# machine's release, from this machine's apt sources, made with mmdebstrap (kept in
# build/container for the next run) and booted with systemd-nspawn, gets the built package.
# There the watcher's units start, rebuild, fail, stop, run as instances, write outside the
# default paths through a drop-in, survive an upgrade and a reboot, and are purged.
# Checks of what the package does not have yet (ExecReload, AssertPathExists, UMask=0002 in
# the unit, log lines that carry their level) are reported as "not yet" while it lacks them.
# Needs root, mmdebstrap, systemd-nspawn (systemd-container), nsenter and pgrep; without them
# it says why and exits 77. Talks to the container through nsenter, so the host's own init
# may be anything.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
source tools/ensure_packages.sh

skip() {
    echo "container_tests: skipped: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "not root: systemd-nspawn boots a container only for root"
for tool in mmdebstrap:mmdebstrap systemd-nspawn:systemd-container nsenter:util-linux \
    pgrep:procps dpkg-deb:dpkg; do
    command -v "${tool%%:*}" >/dev/null ||
        skip "no ${tool%%:*} (Debian package ${tool#*:})"
done
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || skip "/etc/os-release names no VERSION_CODENAME to make the container of"

# The machine's own apt sources that serve its release, one-line or deb822.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    if grep -Eq "^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+$codename([[:space:]]|$)" "$file" ||
        grep -Eq "^Suites:(.*[[:space:]])?$codename([[:space:]]|$)" "$file"; then
        sources+=("$file")
    fi
done
[ ${#sources[@]} -gt 0 ] || skip "no apt source of this machine serves $codename"

work=$(mktemp -d)
root="$work/root"
nspawn=""
container_job=""
failures=0
passes=0
not_yet=()
stop_container() {
    [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null || return 0
    kill -TERM "$nspawn" 2>/dev/null || true
    for _ in $(seq 1 200); do
        kill -0 "$nspawn" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$nspawn" 2>/dev/null || true
}
cleanup() {
    stop_container
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
trap 'echo "container_tests: stopped at line $LINENO by a failing command: $BASH_COMMAND"' ERR
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok: $*"
    passes=$((passes + 1))
}
check() {  # check WHAT COMMAND...: passes when the command succeeds
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
later() {  # later WHAT: a check the installed unit cannot pass yet
    echo "not yet: $1"
    not_yet+=("$1")
}
logged() {  # logged COMMAND...: runs it, showing its output only when it fails
    "$@" >"$work/command.log" 2>&1 || { cat "$work/command.log"; return 1; }
}
eventually() {  # eventually SECONDS COMMAND...: waits for the command to succeed
    local tries=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tries"); do
        "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

echo "== a minimal Debian $codename with systemd"
include=systemd,systemd-sysv,dbus
key=$( (echo "$codename $include" && cat "${sources[@]}") | sha256sum | cut -c1-16)
mkdir -p build/container
image="build/container/debian-$codename-$key.tar"
if [ -f "$image" ]; then
    echo "from $image"
else
    rm -f build/container/debian-*.tar build/container/*.part
    made=$(date +%s)
    if ! mmdebstrap --variant=minbase --include="$include" --format=tar "$codename" \
        "$image.part" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1; then
        tail -n 30 "$work/mmdebstrap.log"
        echo "container_tests: mmdebstrap could not make the container"
        exit 1
    fi
    mv "$image.part" "$image"
    echo "made $image in $(($(date +%s) - made)) s"
fi
mkdir "$root"
tar -C "$root" -xf "$image"

echo "== the package"
ensure_packages cmake g++ make
deb=$(tools/build_package.sh)
version=$(dpkg-deb -f "$deb" Version)
cp "$deb" "$root/root/nodalyx.deb"
# The same package with a higher version, for the upgrade.
dpkg-deb -R "$deb" "$work/repack"
sed -i "s/^Version: .*/Version: $version+1/" "$work/repack/DEBIAN/control"
dpkg-deb -b "$work/repack" "$root/root/nodalyx-upgrade.deb" >/dev/null
echo "$deb, and version $version+1 of it"

# The container runs in the background, its console in console.log; its init is found as
# the child of systemd-nspawn, and commands run inside through nsenter into its namespaces.
boot() {
    rm -f "$work/nspawn.status" "$work/nspawn.pid"
    (
        systemd-nspawn --quiet -D "$root" -M "nodalyx-test-$$" -b --register=no --keep-unit \
            --private-network </dev/null >>"$work/console.log" 2>&1 &
        echo $! >"$work/nspawn.pid"
        status=0
        wait $! || status=$?
        echo "$status" >"$work/nspawn.status"
    ) &
    container_job=$!
    eventually 10 test -s "$work/nspawn.pid" || { echo "systemd-nspawn did not start"; exit 1; }
    nspawn=$(cat "$work/nspawn.pid")
    init=""
    for _ in $(seq 1 300); do
        init=$(pgrep -P "$nspawn" -x systemd || true)
        [ -n "$init" ] && break
        [ -e "$work/nspawn.status" ] && break
        sleep 0.1
    done
    if [ -z "$init" ]; then
        tail -n 30 "$work/console.log"
        echo "container_tests: the container's systemd did not start"
        exit 1
    fi
    local state=""
    for _ in $(seq 1 300); do
        state=$(in_container systemctl is-system-running --wait 2>/dev/null || true)
        case "$state" in running | degraded) break ;; esac
        sleep 0.1
    done
    case "$state" in
    running) ;;
    degraded) echo "the container's system is degraded: $(in_container systemctl --failed --plain --no-legend)" ;;
    *)
        tail -n 30 "$work/console.log"
        echo "container_tests: the container did not finish booting: '$state'"
        exit 1
        ;;
    esac
}
in_container() {
    timeout 120 nsenter -t "$init" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        SYSTEMD_PAGER= SYSTEMD_COLORS=0 "$@"
}
# Waits for the container to end and prints the status systemd-nspawn ended with.
ended() {
    eventually 60 test -s "$work/nspawn.status" || { echo "timeout"; return; }
    wait "$container_job" 2>/dev/null || true
    cat "$work/nspawn.status"
}
property() {  # property UNIT NAME: the unit's property, as systemctl show has it
    in_container systemctl show -p "$2" --value "$1"
}
journal_has() {  # journal_has PATTERN JOURNALCTL-OPTIONS...
    local pattern=$1
    shift
    in_container journalctl --no-pager -o cat "$@" | grep -q -- "$pattern"
}
file_has() {  # file_has TEXT FILE (inside the container)
    in_container grep -q -- "$1" "$2"
}
displays_of() {  # displays_of BOARD: the six display files of the example board
    local n
    for n in 1 2 3; do
        echo "$1/D/SF/DISPLAY/sfnod$n.bbs" "$1/D/SF/DISPLAY/sfnod$n.clr"
    done
}
all_exist() {  # all_exist FILE... (inside the container)
    local file
    for file in "$@"; do
        in_container test -f "$file" || return 1
    done
}
none_exist() {
    local file
    for file in "$@"; do
        in_container test -e "$file" && return 1
    done
    return 0
}
# The example board in DIR, owned by the BBS's account and group, group-writable and
# set-group-ID as the README sets a board up.
make_board() {
    in_container mkdir -p "$1"
    in_container nodalyx-make-board /usr/share/doc/nodalyx/examples/board.txt "$1" >/dev/null
    in_container chown -R bbs:bbs "$1"
    in_container chmod -R g+w "$1"
    in_container find "$1" -type d -exec chmod g+s {} +
}
# The set-up of one watcher in /etc/nodalyx/NAME.conf: the installed example with drive D:
# mapped to BOARD/D and the options given.
set_up() {
    in_container sh -c "sed -e 's|^NODALYX_DRIVE_D=.*|NODALYX_DRIVE_D=$2/D|' \
        -e 's|^NODALYX_WATCH_OPTS=.*|NODALYX_WATCH_OPTS=$3|' \
        /usr/share/doc/nodalyx/examples/nodalyx-watch.conf >/etc/nodalyx/$1.conf"
}
unit_has() {  # unit_has LINE: the installed template unit has this line
    in_container grep -qx -- "$1" /lib/systemd/system/nodalyx-watch@.service
}
main_pid() {
    property "$1" MainPID
}
runs_installed_program() {  # the process PID runs /usr/bin/nodalyx-watch, not a deleted one
    [ "$(in_container readlink "/proc/$1/exe")" = /usr/bin/nodalyx-watch ]
}
enable_links() {
    in_container sh -c 'ls -d /etc/systemd/system/*.wants/nodalyx-watch* 2>/dev/null' || true
}

echo "== boot"
boot
echo "booted the container (systemd $(in_container systemctl --version | sed -n 's/^systemd \([0-9]*\).*/\1/p'))"

echo "== install"
check "dpkg -i installs the package" logged in_container dpkg -i /root/nodalyx.deb
check "the installed units are known to systemd, and disabled" \
    test "$(in_container systemctl is-enabled nodalyx-watch.service 2>&1)" = disabled
check "/etc/nodalyx is there and empty" test -z "$(in_container ls -A /etc/nodalyx)"
# The BBS's account and group; the nodalyx user joins the group, as the README says.
in_container groupadd bbs
in_container useradd --gid bbs --create-home bbs
in_container usermod -a -G bbs nodalyx
harbour=/srv/bbs/harbour
make_board "$harbour"
set_up watch "$harbour" ""
mapfile -t harbour_displays < <(displays_of "$harbour" | tr ' ' '\n')

echo "== nodalyx-watch.service"
# Type=notify: the start returns once the watcher said READY=1 after its first rebuild, so
# the display files are there when it does.
check "systemctl start nodalyx-watch succeeds" in_container systemctl start nodalyx-watch
check "the display files were there when the start returned" \
    all_exist "${harbour_displays[@]}"
check "the unit is active and running" \
    test "$(property nodalyx-watch ActiveState)/$(property nodalyx-watch SubState)" = active/running
check "the first rebuild is in the journal" journal_has "rebuilt 3 nodes" -t nodalyx-watch

if unit_has UMask=0002; then
    # The BBS's account and the watcher share the group: the files the watcher makes are
    # group-writable and in the board's group, so the BBS can write them too.
    mode=$(in_container stat -c %a:%G "$harbour/D/SF/DISPLAY/sfnod1.bbs")
    check "a display file the watcher made is group-writable in the board's group ($mode)" \
        test "$mode" = 664:bbs
    check "the BBS's account can write the display file the watcher made" \
        in_container runuser -u bbs -- test -w "$harbour/D/SF/DISPLAY/sfnod1.bbs"
    check "the BBS's account replaces it in a run of its own" logged in_container runuser -u bbs -- \
        env NODALYX_DRIVE_D="$harbour/D" nodalyx 'D:\SF\WHO.CFG' 1
else
    later "two accounts sharing a group (the unit has no UMask=0002)"
fi

# The BBS writes a new who's-online file in place: node 3 gets the second user.
in_container sh -c 'printf "whoson D/SF/sfwhoson.dat\n4 D\n-1\n1\n.\n" >/root/state2.txt'
in_container nodalyx-make-board /root/state2.txt /root/state2
check "node 3 has no caller named Sam Other before the change" \
    test "$(in_container grep -c "Sam Other" "$harbour/D/SF/DISPLAY/sfnod1.bbs")" = 0
in_container cp /root/state2/D/SF/sfwhoson.dat "$harbour/D/SF/sfwhoson.dat"
check "a change of sfwhoson.dat rebuilds the display files" \
    eventually 10 file_has "Sam Other" "$harbour/D/SF/DISPLAY/sfnod1.bbs"

# Node 2's caller is logging on: its run needs the node's DOOR.SYS.
in_container mv "$harbour/D/SF/NODE2/DOOR.SYS" /root/DOOR.SYS
in_container cp /root/state2/D/SF/sfwhoson.dat "$harbour/D/SF/sfwhoson.dat"
check "a node whose DOOR.SYS is missing shows as a failure in journalctl -t nodalyx-watch" \
    eventually 10 journal_has "node 2: .*DOOR.SYS" -t nodalyx-watch
# The levels of the log lines are the program's, not the unit's: the installed manual page
# says whether the lines carry them.
if in_container sh -c 'zcat /usr/share/man/man1/nodalyx-watch.1.gz | grep -q "<3>"'; then
    check "journalctl -p err shows the failure" journal_has "node 2: .*DOOR.SYS" -t nodalyx-watch -p err
    check "journalctl -p err shows no rebuild line" \
        test "$(in_container journalctl --no-pager -o cat -t nodalyx-watch -p err | grep -c rebuilt)" = 0
else
    later "journalctl -p err showing the failure line (nodalyx-watch(1) names no level <3> of its lines)"
fi
in_container mv /root/DOOR.SYS "$harbour/D/SF/NODE2/DOOR.SYS"
in_container cp /root/state2/D/SF/sfwhoson.dat "$harbour/D/SF/sfwhoson.dat"
check "the failure clears once DOOR.SYS is back" \
    eventually 10 journal_has "node 2: no longer failing" -t nodalyx-watch

if unit_has "ExecReload=.*"; then
    # The display folder is not watched: only the reload's rebuild brings the files back, and
    # systemctl reload returns once it is done.
    pid=$(main_pid nodalyx-watch)
    in_container rm "${harbour_displays[0]}" "${harbour_displays[1]}"
    check "systemctl reload succeeds" in_container systemctl reload nodalyx-watch
    check "systemctl reload returns after the rebuild" all_exist "${harbour_displays[@]}"
    check "the reload keeps the process" test "$(main_pid nodalyx-watch)" = "$pid"
    check "the unit is active after the reload" test "$(property nodalyx-watch ActiveState)" = active
else
    later "systemctl reload waiting for the rebuild (the unit has no ExecReload)"
fi

check "systemctl stop nodalyx-watch succeeds" in_container systemctl stop nodalyx-watch
check "the stopped unit is inactive, ended with status 0" \
    test "$(property nodalyx-watch ActiveState)/$(property nodalyx-watch Result)/$(property nodalyx-watch ExecMainStatus)" = inactive/success/0
leftovers=$(in_container find "$harbour" -name '.nodalyx-*')
check "no temporary file is left in the board${leftovers:+: $leftovers}" test -z "$leftovers"

echo "== nodalyx-watch@NAME.service"
second=/srv/bbs/second
make_board "$second"
set_up second "$second" ""
mapfile -t second_displays < <(displays_of "$second" | tr ' ' '\n')
check "systemctl start nodalyx-watch@second succeeds, reading /etc/nodalyx/second.conf" \
    in_container systemctl start nodalyx-watch@second
check "the instance wrote its board's display files" all_exist "${second_displays[@]}"
check "the instance's rebuild is in its journal" journal_has "rebuilt 3 nodes" -u nodalyx-watch@second

if unit_has "AssertPathExists=.*"; then
    status=0
    begun=$(date +%s)
    in_container systemctl start nodalyx-watch@missing 2>/dev/null || status=$?
    check "an instance without its NAME.conf fails to start" test "$status" != 0
    check "it fails at once, on the assertion" \
        test "$(property nodalyx-watch@missing AssertResult)/$(($(date +%s) - begun < 5))" = no/1
    check "and is not restarted" test "$(property nodalyx-watch@missing ActiveState)" != activating
    in_container systemctl reset-failed nodalyx-watch@missing 2>/dev/null || true
else
    later "a missing NAME.conf failing at once (the unit has no AssertPathExists)"
fi

echo "== a board outside the default paths, through the README's drop-in"
away=/home/bbs/dosbox
make_board "$away"
in_container install -d -o nodalyx -g nodalyx -m 0755 /var/www/bbs
set_up away "$away" "--json /var/www/bbs/who.json"
mapfile -t away_displays < <(displays_of "$away" | tr ' ' '\n')
check "without the drop-in the instance starts" in_container systemctl start nodalyx-watch@away
check "but writes no display file in the board below /home" none_exist "${away_displays[@]}"
check "and says so in its journal" journal_has "Read-only file system" -u nodalyx-watch@away
in_container mkdir -p /etc/systemd/system/nodalyx-watch@away.service.d
in_container sh -c 'printf "[Service]\nReadWritePaths=-/home/bbs/dosbox -/var/www/bbs\n" \
    >/etc/systemd/system/nodalyx-watch@away.service.d/paths.conf'
in_container systemctl daemon-reload
check "with the drop-in the instance restarts" in_container systemctl restart nodalyx-watch@away
check "and writes the display files of the board below /home" all_exist "${away_displays[@]}"
check "and its JSON status in /var/www/bbs" all_exist /var/www/bbs/who.json
in_container systemctl stop nodalyx-watch@away

echo "== upgrade with watchers running"
in_container systemctl start nodalyx-watch
before=$(main_pid nodalyx-watch)
before_second=$(main_pid nodalyx-watch@second)
check "dpkg -i of version $version+1 succeeds" logged in_container dpkg -i /root/nodalyx-upgrade.deb
check "the package is now version $version+1" \
    test "$(in_container dpkg-query -W -f='${Version}' nodalyx)" = "$version+1"
for unit in nodalyx-watch nodalyx-watch@second; do
    after=$(main_pid $unit)
    old=$before
    [ "$unit" = nodalyx-watch@second ] && old=$before_second
    check "$unit was restarted (MainPID $old, now $after)" \
        test "$after" != 0 -a "$after" != "$old" -a "$(property $unit ActiveState)" = active
    check "$unit runs the new program, not the deleted one" runs_installed_program "$after"
done
check "a stopped instance stays stopped" test "$(property nodalyx-watch@away ActiveState)" = inactive

echo "== reboot"
in_container systemctl enable nodalyx-watch nodalyx-watch@second 2>/dev/null
in_container systemctl reboot || true
check "systemctl reboot ends the container with status 133" test "$(ended)" = 133
boot
check "after the reboot the enabled nodalyx-watch is active" \
    test "$(property nodalyx-watch ActiveState)" = active
check "after the reboot the enabled nodalyx-watch@second is active" \
    test "$(property nodalyx-watch@second ActiveState)" = active
check "the instance not enabled stays stopped" test "$(property nodalyx-watch@away ActiveState)" = inactive

echo "== purge"
check "dpkg --purge succeeds" logged in_container dpkg --purge nodalyx
links=$(enable_links)
check "no link is left in /etc/systemd/system/*.wants${links:+: $links}" test -z "$links"
check "no watcher runs after the purge" \
    test -z "$(in_container systemctl list-units 'nodalyx-watch*' --state=active --plain --no-legend)"
check "the purge keeps the sysop's set-up in /etc/nodalyx" \
    all_exist /etc/nodalyx/watch.conf /etc/nodalyx/second.conf
check "the package installs again after the purge" logged in_container dpkg -i /root/nodalyx.deb
check "installed again, nodalyx-watch@second is disabled" \
    test "$(in_container systemctl is-enabled nodalyx-watch@second.service 2>&1)" = disabled

in_container systemctl poweroff || true
check "systemctl poweroff ends the container with status 0" test "$(ended)" = 0

echo "container tests took $(($(date +%s) - started)) s"
if [ ${#not_yet[@]} -gt 0 ]; then
    echo "not yet, for want of what the package does not have yet: ${#not_yet[@]}"
fi
echo "container: $passes passed, $failures failed"
[ "$failures" = 0 ]
