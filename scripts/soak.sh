#!/usr/bin/env bash
# Soak of the serial link: the antenna simulator at 115200 baud, filling the line with reports of
# which a share is spoiled (wrong bytes, cut frames, bursts of noise), and the live monitor
# `velmora-decode --port` reading it the way the console does. Samples memory, CPU and open
# descriptors of both programs and fails when either dies, stops decoding, or grows after warm-up.
#
#   scripts/soak.sh DURATION        DURATION in seconds, or with a unit: 90s, 30m, 1h
#
# Environment:
#   SOAK_OUT           folder for samples.csv, summary.txt and the programs' logs
#                      (default: a new folder under ${TMPDIR:-/tmp})
#   SOAK_INTERVAL      seconds between samples (default 5, or less for a short run)
#   SOAK_WARMUP        seconds before memory is held to its baseline (default a tenth of the run,
#                      5 to 120)
#   SOAK_RSS_SLACK_KB  growth of resident memory over the baseline that still passes (default 1024)
#   SOAK_GARBAGE       share of the frames the simulator spoils (default 0.3)
#   SOAK_BUILD_DIR     build folder (default build/, configured as test.sh does when missing)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
(($# == 1)) || usage
case "$1" in
*h) duration=$((${1%h} * 3600)) ;;
*m) duration=$((${1%m} * 60)) ;;
*s) duration=${1%s} ;;
*) duration=$1 ;;
esac
[[ $duration =~ ^[0-9]+$ ]] && ((duration > 0)) || usage

interval=${SOAK_INTERVAL:-$((duration >= 60 ? 5 : 1))}
warmup=${SOAK_WARMUP:-$((duration / 10 < 5 ? 5 : (duration / 10 > 120 ? 120 : duration / 10)))}
slack_kb=${SOAK_RSS_SLACK_KB:-1024}
garbage=${SOAK_GARBAGE:-0.3}
build=${SOAK_BUILD_DIR:-build}
if ((warmup >= duration)); then
    echo "soak: the run must be longer than its warm-up of ${warmup} s" >&2
    exit 2
fi

if [[ ! -f $build/build.ninja ]]; then
    scripts/ensure-packages.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON >/dev/null
fi
cmake --build "$build" --target velmora-antsim velmora-decode >/dev/null

out=${SOAK_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/velmora-soak.XXXXXX")}
mkdir -p "$out"
ports=$(mktemp -d "${TMPDIR:-/tmp}/velmora-soak-ports.XXXXXX")
sim_pid=
decode_pid=
stop_all() {
    [[ -n $decode_pid ]] && kill -TERM "$decode_pid" 2>/dev/null
    [[ -n $sim_pid ]] && kill -TERM "$sim_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$ports"
}
trap stop_all EXIT

# Speed 2 doubles the reports of rate 50, more than 115200 baud carries: the line stays full.
"$build/tools/antsim/velmora-antsim" --ports-dir "$ports" --baud 115200 --rate 50 --speed 2 \
    --garbage "$garbage" --seed 7 --fault inclinometer@120 --fault compass@600 \
    >"$out/antsim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    [[ -e $ports/COM1 ]] && break
    sleep 0.1
done
[[ -e $ports/COM1 ]] || { echo "soak: the simulator did not publish COM1" >&2; exit 1; }

VELMORA_PORTS_DIR=$ports "$build/tools/decode/velmora-decode" --port COM1 --baud 115200 --json \
    --lang en > >(wc -l >"$out/blocks") 2>"$out/decode.log" &
decode_pid=$!

ticks=$(getconf CLK_TCK)
# "rss_kb cpu_ticks fds threads" of a live process; fails when it has gone.
sample() {
    local pid=$1 stat rss threads
    [[ -r /proc/$pid/stat ]] || return 1
    stat=$(cat "/proc/$pid/stat") || return 1
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
    # Fields 14 and 15 of stat (user and system time) are 11 and 12 after the name.
    echo "$rss $((fields[11] + fields[12])) $(ls "/proc/$pid/fd" | wc -l) $threads"
}

echo "time_s,antsim_rss_kb,antsim_cpu_ticks,antsim_fds,decode_rss_kb,decode_cpu_ticks,decode_fds,decode_threads" \
    >"$out/samples.csv"
echo "soak: ${duration} s, samples every ${interval} s, warm-up ${warmup} s, results in $out"
failure=
start=$SECONDS
base_sim=() base_dec=() warm_sim=() warm_dec=()
max_sim=0
max_dec=0
while :; do
    elapsed=$((SECONDS - start))
    if ! s=$(sample "$sim_pid") || ! kill -0 "$sim_pid" 2>/dev/null; then
        failure="the simulator died after ${elapsed} s (see $out/antsim.log)"
        break
    fi
    if ! d=$(sample "$decode_pid") || ! kill -0 "$decode_pid" 2>/dev/null; then
        failure="velmora-decode died after ${elapsed} s (see $out/decode.log)"
        break
    fi
    read -r -a sim <<<"$s"
    read -r -a dec <<<"$d"
    echo "$elapsed,${sim[0]},${sim[1]},${sim[2]},${dec[0]},${dec[1]},${dec[2]},${dec[3]}" >>"$out/samples.csv"
    ((${#base_sim[@]})) || { base_sim=("${sim[@]}"); base_dec=("${dec[@]}"); }
    if ((elapsed < warmup)); then
        warm_sim=("${sim[@]}")
        warm_dec=("${dec[@]}")
    else
        ((${#warm_sim[@]})) || { warm_sim=("${sim[@]}"); warm_dec=("${dec[@]}"); }
        ((sim[0] > max_sim)) && max_sim=${sim[0]}
        ((dec[0] > max_dec)) && max_dec=${dec[0]}
        if ((sim[0] > warm_sim[0] + slack_kb)); then
            failure="the simulator grew from ${warm_sim[0]} kB to ${sim[0]} kB after warm-up"
            break
        fi
        if ((dec[0] > warm_dec[0] + slack_kb)); then
            failure="velmora-decode grew from ${warm_dec[0]} kB to ${dec[0]} kB after warm-up"
            break
        fi
        if ((sim[2] > warm_sim[2] || dec[2] > warm_dec[2])); then
            failure="open descriptors grew (simulator ${warm_sim[2]} -> ${sim[2]}, decoder ${warm_dec[2]} -> ${dec[2]})"
            break
        fi
    fi
    ((elapsed >= duration)) && break
    sleep "$((elapsed + interval > duration ? duration - elapsed : interval))"
done
end=$((SECONDS - start))

# The monitor ends on SIGTERM with status 0 after closing the port; anything else is a failure.
kill -TERM "$decode_pid" 2>/dev/null || true
decode_status=0
wait "$decode_pid" || decode_status=$?
decode_pid=
if [[ -z $failure ]] && ((decode_status != 0)); then
    failure="velmora-decode ended with status $decode_status on SIGTERM (see $out/decode.log)"
fi
sleep 0.2 # lets wc write the count
blocks=$(cat "$out/blocks" 2>/dev/null || echo 0)
if [[ -z $failure ]] && ((blocks < end * 100)); then
    failure="velmora-decode printed only $blocks blocks in ${end} s"
fi

cpu_percent() { # ticks_from ticks_to seconds
    awk -v a="$1" -v b="$2" -v s="$3" -v t="$ticks" 'BEGIN { printf "%.1f", (s > 0) ? (100 * (b - a) / t / s) : 0 }'
}
if ((${#warm_sim[@]})); then
    measured=$((end - warmup > 0 ? end - warmup : 1))
    {
        echo "duration ${end} s, ${blocks} blocks decoded ($((blocks / (end > 0 ? end : 1))) per second)"
        echo "simulator:      RSS ${base_sim[0]} kB at start, ${warm_sim[0]} kB after warm-up, max ${max_sim} kB; CPU $(cpu_percent "${warm_sim[1]}" "${sim[1]}" "$measured") %; ${sim[2]} descriptors"
        echo "velmora-decode: RSS ${base_dec[0]} kB at start, ${warm_dec[0]} kB after warm-up, max ${max_dec} kB; CPU $(cpu_percent "${warm_dec[1]}" "${dec[1]}" "$measured") %; ${dec[2]} descriptors, ${dec[3]} threads"
    } | tee "$out/summary.txt"
fi
if [[ -n $failure ]]; then
    echo "soak: FAILED: $failure" | tee -a "$out/summary.txt" >&2
    exit 1
fi
echo "soak: passed" | tee -a "$out/summary.txt"
