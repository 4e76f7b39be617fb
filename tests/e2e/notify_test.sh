#!/usr/bin/env bash
# nodalyx-watch started as a notifying service: it sends READY=1, once, to the datagram socket
# named by NOTIFY_SOCKET, and only when the first rebuild has written every node's display
# files; a watcher whose configuration cannot be read sends nothing.
#   notify_test.sh NODALYX_WATCH MAKE_BOARD BOARD_TXT
set -u
watch=$1
make_board=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_board" "$3" "$work/board" >/dev/null || exit 1
export NODALYX_DRIVE_D="$work/board/D"

# Runs the watcher on CONFIG with a socket NAME of its own to notify; prints each notice that
# arrives within 5 seconds, with how many of nodes 1 to 4 had both display files by then, and
# the watcher's exit status (it is stopped with SIGTERM if it is still running).
listen() {  # listen NAME CONFIG
    perl -MIO::Socket::UNIX -MIO::Select -MPOSIX=:sys_wait_h -MTime::HiRes=time -e '
        my ($socket, $display, $watch, $config) = @ARGV;
        my $listener = IO::Socket::UNIX->new(Type => SOCK_DGRAM, Local => $socket)
            or die "cannot listen on $socket: $!";
        my $pid = fork // die;
        if ($pid == 0) {
            $ENV{NOTIFY_SOCKET} = $socket;
            open(STDOUT, ">", "/dev/null");
            open(STDERR, ">", "/dev/null");
            exec($watch, $config, "--settle", "20") or die;
        }
        my $select = IO::Select->new($listener);
        my ($deadline, $exited) = (time + 5, 0);
        while (time < $deadline) {
            if (!$select->can_read(0.05)) {
                last if $exited;
                $exited = waitpid($pid, WNOHANG) == $pid;
                next;
            }
            my $notice;
            $listener->recv($notice, 256);
            my $files = grep { -s "$display/sfnod$_.bbs" && -s "$display/sfnod$_.clr" } 1 .. 4;
            print "$notice with $files of 4 nodes written\n";
            $deadline = time + 0.5 if $deadline > time + 0.5;  # a second notice would come soon
        }
        if (!$exited) {
            kill "TERM", $pid;
            waitpid($pid, 0);
        }
        print "exit ", $? >> 8, "\n";
    ' "$work/$1" "$work/board/D/SF/DISPLAY" "$watch" "$2"
}

failures=0
got=$(listen readable 'D:\SF\WHO.CFG' 2>&1)
expected=$'READY=1 with 4 of 4 nodes written\nexit 0'
[ "$got" = "$expected" ] || { echo "FAIL: readable board: $got"; failures=$((failures + 1)); }
got=$(listen unreadable 'D:\SF\GONE.CFG' 2>&1)
[ "$got" = "exit 1" ] || { echo "FAIL: unreadable configuration: $got"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || exit 1
echo "notify: READY=1 once after the first rebuild"
