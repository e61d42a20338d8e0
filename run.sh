#!/usr/bin/env bash
# Installs what is missing, builds, and starts the console.
#
#   ./run.sh                 the console on this machine's serial ports
#   ./run.sh --demo [ARGS]   the console against the antenna simulator, in a demo directory of its
#                            own with a sample satinfo.ini and the demo's maintenance password
#                            (printed at start); ARGS go to the console. COM1 is the simulator on
#                            a pseudo-terminal, COM2 a second simulator reached through ser2net as
#                            a remote port (rfc2217://127.0.0.1:PORT)
#                            (e.g. --replay FILE --speed 10)
#   ./run.sh --demo --fleet  Mosquitto on 127.0.0.1, three simulators at different places, a
#                            velmora-gateway publishing them, and the console with the fleet window;
#                            one site is sent a search and locks
#
# The demo records its sessions into build/demo-run/state/velmora/recordings (kept from run to
# run), unless XDG_STATE_HOME names another state folder.
#
# VELMORA_ANTSIM_ARGS adds options for the simulator, e.g. "--fault gps@30 --garbage 0.01".
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

# The word whose hash demo/velmora.conf holds; it opens the system calibration dialog in the demo.
demo_password=orbital

demo=0
fleet=0
if [[ ${1:-} == --demo ]]; then
    demo=1
    shift
    if [[ ${1:-} == --fleet ]]; then
        fleet=1
        shift
    fi
fi

scripts/ensure-packages.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON >/dev/null
cmake --build build -j "$jobs" --target velmora velmora-antsim velmora-decode velmora-gateway

console=$root/build/app/velmora
simulator=$root/build/tools/antsim/velmora-antsim
decoder=$root/build/tools/decode/velmora-decode
gateway=$root/build/tools/gateway/velmora-gateway

# Everything started here is stopped, and every temporary directory removed, on the way out.
pids=()
temporary=()
cleanup() {
    local pid
    # A ser2net started again by hand during the demo writes its pid where the first one did.
    if [[ -n ${ser2net_pidfile:-} && -s $ser2net_pidfile ]]; then
        pids+=("$(cat "$ser2net_pidfile")")
    fi
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if ((${#temporary[@]})); then
        rm -rf "${temporary[@]}"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Starts the simulator in a fresh private ports directory and sets VELMORA_PORTS_DIR to it.
start_simulator() {
    local ports fifo line
    ports=$(mktemp -d /tmp/velmora-ports.XXXXXX)
    temporary+=("$ports")
    fifo=$ports/.started
    mkfifo "$fifo"
    # shellcheck disable=SC2086 # VELMORA_ANTSIM_ARGS is a list of options.
    "$simulator" --ports-dir "$ports" ${VELMORA_ANTSIM_ARGS:-} >"$fifo" &
    pids+=($!)
    if ! read -r -t 10 line <"$fifo"; then
        echo "run.sh: the antenna simulator did not start" >&2
        exit 1
    fi
    rm -f "$fifo"
    export VELMORA_PORTS_DIR=$ports
    echo "Antenna simulator: $line (VELMORA_PORTS_DIR=$ports)"
}

# Publishes a second simulator through ser2net on 127.0.0.1 as an RFC 2217 port, for the demo's
# remote antenna. Sets remote_url, and ser2net_command to start ser2net again after a stop.
start_remote_simulator() {
    local ports fifo line device port dir attempt
    ports=$(mktemp -d /tmp/velmora-remote.XXXXXX)
    temporary+=("$ports")
    fifo=$ports/.started
    mkfifo "$fifo"
    # shellcheck disable=SC2086 # VELMORA_ANTSIM_ARGS is a list of options.
    "$simulator" --ports-dir "$ports" ${VELMORA_ANTSIM_ARGS:-} >"$fifo" &
    pids+=($!)
    if ! read -r -t 10 line <"$fifo"; then
        echo "run.sh: the second antenna simulator did not start" >&2
        exit 1
    fi
    rm -f "$fifo"
    device=$(readlink "$ports/COM1")
    dir=$ports/ser2net
    mkdir -p "$dir"
    # A free port: one that nothing listens on, taken by ser2net at once.
    for attempt in $(seq 20); do
        port=$((20000 + RANDOM % 40000))
        if ss -Hltn "sport = :$port" | grep -q .; then
            continue
        fi
        cat >"$dir/ser2net.yaml" <<YAML
%YAML 1.1
---
connection: &velmora-demo
    accepter: telnet(rfc2217),tcp,127.0.0.1,$port
    enable: on
    connector: serialdev,$device,9600n81,local
    options:
      kickolduser: false
YAML
        ser2net_pidfile=$dir/ser2net.pid
        ser2net_command="ser2net -n -u -c $dir/ser2net.yaml -P $ser2net_pidfile"
        $ser2net_command 2>"$dir/stderr" &
        ser2net_pid=$!
        pids+=("$ser2net_pid")
        for _ in $(seq 50); do
            if ss -Hltn "sport = :$port" | grep -q .; then
                remote_url=rfc2217://127.0.0.1:$port
                return
            fi
            sleep 0.1
        done
        kill "$ser2net_pid" 2>/dev/null || true
    done
    echo "run.sh: ser2net did not start: $(cat "$dir/stderr")" >&2
    exit 1
}

# Makes sure the console has a display: the desktop's, or a virtual one.
ensure_display() {
    if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
        return
    fi
    local number=99
    while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=:$number
    for _ in $(seq 50); do
        [[ -e /tmp/.X11-unix/X$number ]] && break
        sleep 0.1
    done
    echo "No display found: the console runs on the virtual display $DISPLAY (Xvfb)."
    if command -v x11vnc >/dev/null; then
        x11vnc -display "$DISPLAY" -localhost -forever -nopw -quiet >/dev/null 2>&1 &
        pids+=($!)
        echo "To see it, point a VNC viewer at localhost:5900 (through 'ssh -L 5900:localhost:5900')."
    else
        echo "To see it, run ./run.sh from a desktop session or over 'ssh -X', or install x11vnc"
        echo "and run it again to watch it with a VNC viewer."
    fi
}

# A TCP port on 127.0.0.1 that nothing listens on now.
free_port() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "run.sh: no free port on 127.0.0.1" >&2
    exit 1
}

# The console reads ./satinfo.ini; the demo's own directory holds a fresh copy each run, so edits
# made in the demo never touch demo/satinfo.ini. The sessions it records stay in its state folder,
# to be replayed, unless XDG_STATE_HOME names another (the XDG rules ignore one that is not an
# absolute path).
fresh_demo_dir() {
    workdir=$root/build/demo-run
    mkdir -p "$workdir"
    find "$workdir" -mindepth 1 -maxdepth 1 ! -name state -exec rm -rf {} +
    cp demo/satinfo.ini "$workdir/satinfo.ini"
    cp demo/velmora.conf "$workdir/velmora.conf"
    if [[ ${XDG_STATE_HOME:-} != /* ]]; then
        export XDG_STATE_HOME=$workdir/state
    fi
}

# The fleet demo: a broker, three simulated sites behind one gateway, the console with the fleet
# window. Stopping a simulator (kill PID, printed below) turns its row to link lost.
run_fleet_demo() {
    local ports work port sites com site location line
    ports=$(mktemp -d /tmp/velmora-ports.XXXXXX)
    work=$(mktemp -d /tmp/velmora-fleet.XXXXXX)
    temporary+=("$ports" "$work")
    export VELMORA_PORTS_DIR=$ports
    fresh_demo_dir

    port=$(free_port)
    printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$work/mosquitto.conf"
    if [[ $(id -u) -eq 0 ]]; then
        echo "user root" >>"$work/mosquitto.conf"
    fi
    mosquitto -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.1
    done
    echo "Mosquitto on 127.0.0.1:$port (log: $work/mosquitto.log)"

    # Three sites: Beijing (commands on, sent a search below), Urumqi and Sanya.
    sites=("beijing E116.40,N39.90" "urumqi E087.60,N43.80" "sanya E109.50,N18.25")
    printf '[broker]\nhost = 127.0.0.1\nport = %s\nkeepalive = 10\n' "$port" >"$work/gateway.conf"
    com=0
    for entry in "${sites[@]}"; do
        site=${entry%% *}
        location=${entry#* }
        com=$((com + 1))
        mkfifo "$work/started-$com"
        "$simulator" --ports-dir "$ports" --com "$com" --location "$location" --speed 5 \
            >"$work/started-$com" &
        pids+=($!)
        read -r -t 10 line <"$work/started-$com" || { echo "run.sh: a simulator did not start" >&2; exit 1; }
        echo "Site $site: simulator $line at $location (stop it with: kill $!)"
        printf '\n[site %s]\nport = COM%s\ncatalogue = %s\n' "$site" "$com" "$workdir/satinfo.ini" \
            >>"$work/gateway.conf"
        if ((com == 1)); then
            echo "commands = on" >>"$work/gateway.conf"
        fi
    done
    "$gateway" --config "$work/gateway.conf" 2>"$work/gateway.log" &
    pids+=($!)
    echo "velmora-gateway publishes them (log: $work/gateway.log)"
    printf '\n[fleet]\nhost = 127.0.0.1\nport = %s\n' "$port" >>"$workdir/velmora.conf"
    export VELMORA_CONFIG=$workdir/velmora.conf

    # The first site searches for the catalogue's first satellite as soon as it is online.
    (
        mosquitto_sub -h 127.0.0.1 -p "$port" -t velmora/beijing/availability -C 1 -W 20 >/dev/null 2>&1 &&
            mosquitto_pub -h 127.0.0.1 -p "$port" -t velmora/beijing/command \
                -m '{"command":"search","satellite":"亚洲7号"}'
    ) &
    pids+=($!)

    ensure_display
    echo "Watch the sites: mosquitto_sub -h 127.0.0.1 -p $port -t 'velmora/#' -v"
    status=0
    (cd "$workdir" && "$console" --fleet "$@") || status=$?
    exit "$status"
}

if ((fleet)); then
    run_fleet_demo "$@"
fi

if ((demo)); then
    if [[ ! -x $console ]]; then
        echo "The console (build/app/velmora) is not built yet; showing the simulator's stream."
    fi
    start_simulator
    fresh_demo_dir
    export VELMORA_CONFIG=$workdir/velmora.conf
    if [[ -x $console ]] && command -v ser2net >/dev/null; then
        start_remote_simulator
        {
            echo
            echo "# The demo's remote antenna: a second simulator through ser2net."
            echo "[ports]"
            echo "COM2 = $remote_url"
        } >>"$workdir/velmora.conf"
    fi
    if [[ -x $console ]]; then
        ensure_display
        echo "Open COM1 on the Status page to connect to the simulated antenna."
        if [[ -n ${remote_url:-} ]]; then
            echo "COM2 is a remote antenna: a second simulator through ser2net at $remote_url."
            echo "To watch a lost link come back: kill $ser2net_pid, then start ser2net again:"
            echo "  $ser2net_command &"
        fi
        echo "The demo's maintenance password (System Setting, System Calibration): $demo_password"
        echo "Sessions are recorded in $XDG_STATE_HOME/velmora/recordings; see one with"
        echo "  build/tools/decode/velmora-decode FILE, or replay it with ./run.sh --demo --replay FILE"
        # The console runs in the demo's directory: a recording named from here is made absolute.
        args=()
        replay_next=0
        for arg in "$@"; do
            if ((replay_next)) && [[ $arg != /* ]]; then
                arg=$(pwd)/$arg
            elif [[ $arg == --replay=* && ${arg#--replay=} != /* ]]; then
                arg=--replay=$(pwd)/${arg#--replay=}
            fi
            replay_next=0
            [[ $arg == --replay ]] && replay_next=1
            args+=("$arg")
        done
        status=0
        (cd "$workdir" && "$console" ${args[@]+"${args[@]}"}) || status=$?
        exit "$status"
    fi
elif [[ -x $console ]]; then
    ensure_display
    status=0
    "$console" "$@" || status=$?
    exit "$status"
else
    echo "The console (build/app/velmora) is not built yet."
    start_simulator
fi

# No console yet: watch the simulator's reports with the frame decoder, if it can read a port.
if [[ -x $decoder ]] && "$decoder" --help 2>&1 | grep -q -- '--port'; then
    echo "Decoding COM1 with velmora-decode (Ctrl+C to stop)."
    "$decoder" --port COM1 || true
else
    echo "velmora-decode cannot read a port yet; the simulator runs on COM1 until Ctrl+C."
    wait "${pids[0]}" || true
fi
