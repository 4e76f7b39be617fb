#!/usr/bin/env bash
# nodalyx-watch asked to reload with SIGHUP, as systemctl reload does: it reads the
# configuration again and rebuilds every node (after a change it was not told of), opens its
# --log file again (one that logrotate moved away), and sends RELOADING=1 with MONOTONIC_USEC
# to NOTIFY_SOCKET, then READY=1 once the display files are rebuilt. A SIGHUP that comes while
# it starts is a reload too; SIGINT still stops it with status 0.
#   watch_reload_test.sh NODALYX_WATCH MAKE_BOARD BOARD_TXT
set -u
watch=$1
make_board=$2
source "$(dirname "$0")/harness.sh"
listener=""
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; [ -n "$listener" ] && kill "$listener";
    rm -rf "$work"' EXIT
board="$work/board"
display="$board/D/SF/DISPLAY"
export NODALYX_DRIVE_D="$board/D"
"$make_board" "$3" "$board" >/dev/null || exit 1

# Each notice that arrives on the socket, as one line (its line ends shown as "|"), with the
# board name node 1's display file showed at that moment.
perl -MIO::Socket::UNIX -e '
    my ($socket, $display, $out) = @ARGV;
    my $listener = IO::Socket::UNIX->new(Type => SOCK_DGRAM, Local => $socket)
        or die "cannot listen on $socket: $!";
    open(my $notices, ">>", $out) or die;
    $notices->autoflush(1);
    while (defined $listener->recv(my $notice, 256)) {
        $notice =~ s/\n/|/g;
        open(my $file, "<", "$display/sfnod1.bbs") or die;
        my $bytes = do { local $/; <$file> };
        my $name = $bytes =~ /The Reloaded BBS/ ? "new name" : "old name";
        print $notices "$notice ($name)\n";
    }
' "$work/notify" "$display" "$work/notices" &
listener=$!
eventually test -S "$work/notify" || fail "the listener did not start"
monotonic() { perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC -e \
    'printf "%d\n", clock_gettime(CLOCK_MONOTONIC) * 1e6'; }

# Polled once a day, rebuilt in full once a day: the watcher sees no change but by the reload.
NOTIFY_SOCKET="$work/notify" "$watch" 'D:\SF\WHO.CFG' --poll 86400 --interval 86400 \
    --log "$work/watch.log" &
watcher=$!
eventually grep -q '^READY=1 (old name)$' "$work/notices" || fail "no READY=1: $(cat "$work/notices")"
sed -i 's/^BOARDNAM=[^\r]*/BOARDNAM=The Reloaded BBS/' "$board/D/SF/WHO.CFG"
mv "$work/watch.log" "$work/watch.log.1"  # as logrotate does before it sends SIGHUP
sleep 0.2
grep -q "The Reloaded BBS" "$display/sfnod1.bbs" && fail "the change was seen without a reload"

before=$(monotonic)
kill -HUP "$watcher"
eventually grep -q '^READY=1 (new name)$' "$work/notices" ||
    fail "no READY=1 after the rebuild: $(cat "$work/notices")"
after=$(monotonic)
kill -0 "$watcher" 2>/dev/null || fail "SIGHUP ended the watcher"
# The listener reads the display file when it gets to a notice, which may be after the rebuild
# that follows RELOADING=1 (about a millisecond): what RELOADING=1 saw is not asked. That it
# comes before the rebuild is the loop's own test (watch_loop_test.cpp).
notices=$(sed -e 's/MONOTONIC_USEC=[0-9]*/MONOTONIC_USEC=N/' \
    -e 's/^\(RELOADING=1.*\) ([a-z]* name)$/\1/' "$work/notices")
expected=$'READY=1 (old name)\nRELOADING=1|MONOTONIC_USEC=N\nREADY=1 (new name)'
[ "$notices" = "$expected" ] || fail "the notices were: $(cat "$work/notices")"
sent=$(sed -n 's/.*MONOTONIC_USEC=\([0-9]*\).*/\1/p' "$work/notices")
[ -n "$sent" ] && [ "$sent" -ge "$before" ] && [ "$sent" -le "$after" ] ||
    fail "MONOTONIC_USEC=$sent is not the time of the reload, between $before and $after"
for n in 1 2 3 4; do
    grep -q "The Reloaded BBS" "$display/sfnod$n.bbs" "$display/sfnod$n.clr" ||
        fail "node $n was not rebuilt with the configuration read again"
done
grep -q '(start)' "$work/watch.log.1" && ! grep -q '(reload)' "$work/watch.log.1" ||
    fail "the log moved away: $(cat "$work/watch.log.1")"
grep -q 'rebuilt 4 nodes in .* ms (reload)' "$work/watch.log" 2>/dev/null ||
    fail "the log was not opened again: $(cat "$work/watch.log" 2>&1)"

kill -INT "$watcher"
wait "$watcher"
status=$?
watcher=""
[ "$status" = 0 ] || fail "exit status after SIGINT was $status"

# A SIGHUP the moment the watcher holds its signals, before or during its first rebuild: it
# keeps running and reloads.
"$watch" 'D:\SF\WHO.CFG' >"$work/early" 2>&1 &
watcher=$!
held() {  # held PID: the process runs the watcher and SIGHUP is in its blocked set
    local first="" key value
    { IFS= read -r -d '' first <"/proc/$1/cmdline"; } 2>/dev/null
    [ "$first" = "$watch" ] || return 1
    while read -r key value; do
        [ "$key" = SigBlk: ] && return $(((0x$value & 0x1) == 0))
    done <"/proc/$1/status" 2>/dev/null
    return 1
}
for ((spin = 0; spin < 100000; spin++)); do held "$watcher" && break; done
kill -HUP "$watcher"
eventually grep -q '(reload)' "$work/early" || fail "no reload after an early SIGHUP: $(cat "$work/early")"
kill -0 "$watcher" 2>/dev/null || fail "an early SIGHUP ended the watcher"
kill -TERM "$watcher"
wait "$watcher"
status=$?
watcher=""
[ "$status" = 0 ] || fail "exit status after SIGTERM was $status"

finish "nodalyx-watch reloaded at SIGHUP between RELOADING=1 and READY=1"
