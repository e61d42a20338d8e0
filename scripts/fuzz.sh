#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each from its committed seeds and its scratch corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   run each target SECONDS (default 60); TARGET is
#                                          e.g. protocol/ReceivePath (default: all)
#   scripts/fuzz.sh --coverage [TARGET...]  line coverage of the sources each target reaches,
#                                          from its seeds and scratch corpus (build-fuzz-coverage/)
#   scripts/fuzz.sh --list                  the targets
#
# Environment:
#   VELMORA_FUZZ_CORPUS    scratch corpus, one folder per target, kept between runs
#                          (default ${TMPDIR:-/tmp}/velmora-fuzz-corpus)
#   VELMORA_FUZZ_FINDINGS  where crashing, leaking or hanging inputs go
#                          (default build-fuzz/findings/, one folder per target)
#   FUZZ_ARGS              more libFuzzer options, e.g. "-runs=10000000" or "-max_len=512"
# Exits non-zero when a target finds anything.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
corpus_root=${VELMORA_FUZZ_CORPUS:-${TMPDIR:-/tmp}/velmora-fuzz-corpus}
findings_root=${VELMORA_FUZZ_FINDINGS:-$PWD/$build/findings}
# The catalogue target writes files: memory is faster than a disk and spares it.
fuzz_tmp=${TMPDIR:-/tmp}
[[ -d /dev/shm && -w /dev/shm ]] && fuzz_tmp=/dev/shm

mode=run
seconds=60
if [[ ${1:-} == --coverage || ${1:-} == --list ]]; then
    mode=${1#--}
    shift
elif [[ ${1:-} =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
elif [[ ${1:-} == -* ]]; then
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi

scripts/ensure-packages.sh
configure() { # build folder, extra CMake arguments...
    local dir=$1
    shift
    if [[ ! -f $dir/build.ninja ]]; then
        cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_WERROR=ON "$@" >/dev/null
    fi
    cmake --build "$dir" --target fuzz
}

configure "$build"
# name, program, seeds, dictionary: one line per target, written by fuzz/CMakeLists.txt.
mapfile -t targets <"$build/fuzz-targets.tsv"
if (($# > 0)); then
    chosen=()
    for want in "$@"; do
        found=
        for line in "${targets[@]}"; do
            [[ ${line%%$'\t'*} == "$want" ]] && chosen+=("$line") && found=1
        done
        [[ -n $found ]] || { echo "fuzz: no target $want (see --list)" >&2; exit 2; }
    done
    targets=("${chosen[@]}")
fi

if [[ $mode == list ]]; then
    for line in "${targets[@]}"; do echo "${line%%$'\t'*}"; done
    exit 0
fi

if [[ $mode == coverage ]]; then
    coverage=build-fuzz-coverage
    configure "$coverage" "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping"
    for line in "${targets[@]}"; do
        IFS=$'\t' read -r name program seeds _ <<<"$line"
        program=${program/\/$build\//\/$coverage\/}
        corpus=$corpus_root/${name//\//_}
        profile=$coverage/profiles/${name//\//_}
        rm -rf "$profile" && mkdir -p "$profile" "$corpus"
        # Every input of the seeds and the corpus once, each run writing its own profile.
        LLVM_PROFILE_FILE="$profile/%p.profraw" TMPDIR=$fuzz_tmp \
            "$program" -runs=0 "$corpus" "$seeds" >"$profile/run.log" 2>&1
        llvm-profdata-14 merge -sparse "$profile"/*.profraw -o "$profile/merged.profdata"
        echo "== $name: $(find "$corpus" "$seeds" -type f | wc -l) inputs"
        llvm-cov-14 report "$program" -instr-profile="$profile/merged.profdata" \
            -ignore-filename-regex='^/usr/|/fuzz/'
    done
    exit 0
fi

status=0
summary=()
for line in "${targets[@]}"; do
    IFS=$'\t' read -r name program seeds dictionary <<<"$line"
    corpus=$corpus_root/${name//\//_}
    findings=$findings_root/${name//\//_}
    log=$findings_root/${name//\//_}.log
    mkdir -p "$corpus" "$findings"
    options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
             -artifact_prefix="$findings/")
    [[ -n $dictionary ]] && options+=(-dict="$dictionary")
    echo "== $name: ${seconds} s, corpus $corpus"
    # shellcheck disable=SC2086 # FUZZ_ARGS is a list of options
    if TMPDIR=$fuzz_tmp "$program" "${options[@]}" ${FUZZ_ARGS:-} "$corpus" "$seeds" >"$log" 2>&1; then
        result=ok
    else
        result=FINDING
        status=1
        grep -E '^(==[0-9]+==|SUMMARY|.*FUZZ_CHECK|.*: .* \(.*\)$|artifact_prefix|Test unit written)' \
            "$log" | head -20 >&2 || true
        echo "fuzz: $name found a fault; log $log, inputs in $findings/" >&2
        echo "fuzz: replay with: TMPDIR=$fuzz_tmp $program $findings/<file>" >&2
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -1)
    summary+=("$(printf '%-32s %-8s %12s runs %8s/s  %s' "$name" "$result" "${runs:-?}" "${speed:-?}" "$cov")")
done
printf '%s\n' "${summary[@]}"
exit $status
