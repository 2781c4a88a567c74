#!/usr/bin/env bash
# The JACK server of the live tests: the dummy driver at 48000 Hz in blocks of
# 256 frames, so nothing needs sound hardware, a D-Bus session or real-time
# rights. Without real-time rights a busy machine overruns cycles now and
# then; tests that compare samples exactly count the overruns through their
# client and repeat themselves. (Synchronous mode, -S, would avoid them, but
# the server then now and then hangs for good when a client activates.)
#   jack_server.sh start <server name> <state folder>
#   jack_server.sh stop <server name> <state folder>
# CTest runs "start" before the first test that needs the server and "stop"
# after the last. Should CTest itself be killed in between, a watcher stops
# the server within a second, so no run leaves a jackd behind.
set -euo pipefail
action="$1"
name="$2"
state="$3"
pid_file="$state/jackd.pid"
export JACK_NO_START_SERVER=1

is_our_server() {
    local pid="$1"
    [[ -r /proc/$pid/cmdline ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "jackd -n $name "
}

stop_server() {
    [[ -f "$pid_file" ]] || return 0
    local pid
    pid="$(<"$pid_file")"
    if is_our_server "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            is_our_server "$pid" || break
            sleep 0.1
        done
        if is_our_server "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    fi
    rm -f "$pid_file"
}

# JACK keeps its servers in a registry of eight slots in /dev/shm and frees
# the slot of a server killed outright only for a later server of the same
# name, so killed runs could fill it ("Too many servers already active").
# While no JACK server runs at all nothing uses it: clear what is left.
clear_stale_registry() {
    if ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
        rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_sem.* /dev/shm/jack_db-* 2>/dev/null || true
    fi
}

case "$action" in
start)
    mkdir -p "$state"
    # A server left by a run that was killed outright.
    stop_server
    clear_stale_registry
    # Its output goes to a file: a server holding CTest's pipe would keep
    # CTest waiting for this step to end.
    jackd -n "$name" --no-realtime -d dummy -r 48000 -p 256 </dev/null >"$state/jackd.log" 2>&1 &
    server=$!
    echo "$server" >"$pid_file"
    ctest_pid=$PPID
    (
        while kill -0 "$ctest_pid" 2>/dev/null && kill -0 "$server" 2>/dev/null; do sleep 1; done
        if is_our_server "$server"; then kill -TERM "$server" 2>/dev/null || true; fi
    ) </dev/null >/dev/null 2>&1 &
    if ! jack_wait -s "$name" -w -t 10 >/dev/null 2>&1; then
        echo "The JACK server \"$name\" did not answer; its log:" >&2
        cat "$state/jackd.log" >&2
        stop_server
        exit 1
    fi
    echo "JACK server \"$name\" runs as process $server"
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: $0 start|stop <server name> <state folder>" >&2
    exit 2
    ;;
esac
