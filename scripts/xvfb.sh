# shellcheck shell=bash
# Starts a virtual X server for the scripts that need one. Sourced by them.
#
# start_xvfb [Xvfb arguments]: starts Xvfb on a display that the server itself finds free
# (-displayfd, as the end-to-end tests start theirs), so that any number of runs on one machine
# never meet on a display, and waits until it accepts connections: it writes its display number
# then. Exports DISPLAY and sets xvfb_pid. Fails if the server ends or stays silent for a minute.
# stop_xvfb: ends that server, if any.
start_xvfb() {
    local fifo number
    fifo=$(mktemp -u)
    mkfifo -m 600 "$fifo"
    Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    if ! read -r -t 60 number <"$fifo" || [ -z "$number" ]; then
        rm -f "$fifo"
        stop_xvfb
        echo "Xvfb did not start" >&2
        return 1
    fi
    rm -f "$fifo"
    export DISPLAY=:$number
}

stop_xvfb() {
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    fi
}
