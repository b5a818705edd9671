#!/usr/bin/env bash
# Runs the side-by-side comparisons in one go and prints the table of ratios: the
# manifest reader against a plain loop over the same files, the exchange against cp and
# against a bare rename-and-copy, the whole program with its window installing a release
# against cp -a and sync, the peak memory of a run over 100,000 entries, and the window's
# details log at 100,000 lines against 10,000 (FLTK, and Win32 under Wine).
# Figures are medians over rounds that time both sides in turn, so that a shared
# machine's drift reaches both alike.
#
#   bench/compare.sh            all rows
#   ROUNDS=3 bench/compare.sh   fewer rounds (default 5)
#   bench/compare.sh whole-run [files [bytes]]
#                               only the whole program against cp -a and sync, with a
#                               release of that many files of that size (2000, 65536)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${ROUNDS:-5}
build=build/linux-release

only=${1:-all}
scripts/install-deps
. scripts/wine-env
cmake --preset linux-release >/dev/null
if [ "$only" = whole-run ]; then
  cmake --build --preset linux-release -j"$(nproc)" --target update exchange_run >/dev/null
else
  cmake --build --preset linux-release -j"$(nproc)" \
    --target update manifest_read_bench channels_bench exchange_run bare_exchange memo_log_append >/dev/null
  cmake --preset windows-x64 >/dev/null
  cmake --build --preset windows-x64 -j"$(nproc)" --target memo_log_append >/dev/null
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/update-compare-XXXXXX")
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid"; rm -rf "$scratch"' EXIT

rows=()
row() { rows+=("| $1 | $2 | $3 | $4 | $5 |"); }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v + 0 > 0 && v <= limit) ? "met" : "missed" }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A over B, to two decimals.
ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The median real time (ms) of one Google Benchmark in a CSV report (its only run's
# where there was one repetition, and so no median).
bench_ms() {
  awk -F, -v median="\"$2_median\"" -v single="\"$2\"" \
    '$1 == median { m = $3 } $1 == single { s = $3 } END { printf "%.1f\n", m != "" ? m : s }' "$1"
}

# Times A and B in turn for $rounds rounds (hyperfine, 3 runs each after a warm-up; B
# after the command $3 and A after $4, untimed, when given; $5 seconds taken from each
# time of A) and prints "median-of-A median-of-B median-of-ratios fastest-A/fastest-B",
# in seconds. The fastest runs show the work itself where a shared disk slows some runs
# down. Every run starts after a sync, untimed: an installed file has long been written
# out, and neither side may leave the other its writing.
side_by_side() {
  local a=$1 b=$2 prepare_b=${3:-true} prepare_a=${4:-true} less_a=${5:-0} csv=$scratch/round.csv
  for _ in $(seq "$rounds"); do
    hyperfine -N -w 1 -r 3 --style none --export-csv "$csv" \
      --prepare "sh -c '$prepare_a && sync'" "$a" --prepare "sh -c '$prepare_b && sync'" "$b" >/dev/null 2>&1
    awk -F, -v less="$less_a" 'NR == 2 { a = $4 - less; fa = $7 - less } NR == 3 { b = $4; fb = $7 }
      END { print a, b, a / b, fa, fb }' "$csv"
  done >"$scratch/rounds.txt"
  printf '%.3f %.3f %.3f %.3f\n' "$(cut -d' ' -f1 "$scratch/rounds.txt" | median)" \
    "$(cut -d' ' -f2 "$scratch/rounds.txt" | median)" "$(cut -d' ' -f3 "$scratch/rounds.txt" | median)" \
    "$(awk 'NR == 1 || $4 < fa { fa = $4 } NR == 1 || $5 < fb { fb = $5 } END { print fa / fb }' "$scratch/rounds.txt")"
}
# "1.23x (fastest runs: 1.01x)"
ratios() { printf '%.2fx (fastest runs: %.2fx)' "$1" "$2"; }

# The real program as a user starts it, with its window on a display of its own: the
# reader, the staging and its flush, the commit and every log line, against cp -a of the
# same files over the same installation, and sync. The run's fixed pauses (5 s, 2 s for
# each of the two checks for a running Kelvo, 1 s after starting it again) are taken
# from its times. The release's kelvo.exe is a script that ends at once, so that the run
# starts it again and closes its window, as after a successful update.
# $1 files of $2 bytes.
whole_run_row() {
  local files=$1 size=$2 release=$scratch/release n updater reinstall ours theirs ratio fastest
  echo "== the whole program installing $files files of $size bytes, against cp -a and sync ($rounds rounds)"
  "$build/exchange_run" prepare "$release" "$files" "$size"
  printf '#!/bin/sh\n' >"$release/download/kelvo.exe"
  chmod +x "$release/download/kelvo.exe"
  sed -i 's/^\[end\]\r$/kelvo.exe\r\n[end]\r/' "$release/download/current_release.txt"
  echo "\"kelvo.exe\"=\"$(stat -c %s "$release/download/kelvo.exe")\"" >>"$release/config/kelvo/registry.reg"
  cp -a "$release/install" "$release/installed"
  mkdir "$release/updater"
  cp "$build/update" "$release/updater/"
  reinstall="rm -rf $release/install $release/updater/update_*.log && cp -a $release/installed $release/install"
  for n in $(seq 90 160); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  updater="env DISPLAY=:$n XDG_CONFIG_HOME=$release/config $release/updater/update"
  # One run first, checked: the release installed whole and the window closed.
  sh -c "$reinstall" && $updater
  grep -q "Fichiers copi.* : $((files + 1))" "$release"/updater/update_*.log && cmp -s "$release/download/file000000.dll" \
    "$release/install/file000000.dll" || { echo "compare: the program did not install the release" >&2; exit 1; }
  read -r ours theirs ratio fastest < <(side_by_side "$updater" \
    "sh -c 'cp -a $release/download/*.dll $release/download/kelvo.exe $release/install/ && sync'" \
    "$reinstall" "$reinstall" 10)
  row "the program with its window installing $files files of $size bytes, every line logged, pauses taken off (${ours} s)" \
    "cp -a + sync (${theirs} s)" "≤ 1.5x" "$(ratios "$ratio" "$fastest")" "$(verdict "$ratio" 1.5)"
  kill "$xvfb_pid"
  xvfb_pid=
  rm -rf "$release"
}

# The table of every row made.
print_table() {
  echo
  echo "| work | compared with | target | measured | |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
}

if [ "$only" = whole-run ]; then
  whole_run_row "${2:-2000}" "${3:-65536}"
  print_table
  exit
fi

echo "== manifest reader (Google Benchmark, $rounds repetitions in random order)"
"$build/manifest_read_bench" --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=csv >"$scratch/manifest.csv" 2>/dev/null
"$build/channels_bench" --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=csv >"$scratch/channels.csv" 2>/dev/null
read_1k=$(bench_ms "$scratch/manifest.csv" ReadManifest/1000/real_time)
read_10k=$(bench_ms "$scratch/manifest.csv" ReadManifest/10000/real_time)
read_100k=$(bench_ms "$scratch/manifest.csv" ReadManifest/100000/real_time)
loop_100k=$(bench_ms "$scratch/manifest.csv" ExistsAndSizeLoop/100000/real_time)
files_100k=$(bench_ms "$scratch/manifest.csv" ExistsAndSizeLoopWithFileLines/100000/real_time)
floor_100k=$(bench_ms "$scratch/manifest.csv" ExistsAndSizeLoopWithLogLines/100000/real_time)
log_line=$(bench_ms "$scratch/channels.csv" LogLine/real_time)
hand_over=$(bench_ms "$scratch/channels.csv" HandOver/real_time)
ratio=$(ratio_of "$read_100k" "$loop_100k")
row "reading a manifest of 100,000 entries ($read_100k ms)" "plain loop: exists + size ($loop_100k ms)" \
  "≤ 3x" "${ratio}x" "$(verdict "$ratio" 3)"
ratio=$(ratio_of "$files_100k" "$loop_100k")
row "the same loop with 2 bare file lines per entry, each opened and closed ($files_100k ms)" \
  "plain loop ($loop_100k ms)" "(the system's floor)" "${ratio}x" "-"
ratio=$(ratio_of "$floor_100k" "$loop_100k")
row "the same loop with the reader's 2 log lines per entry ($floor_100k ms)" "plain loop ($loop_100k ms)" \
  "(the run's floor)" "${ratio}x" "-"
ratio=$(ratio_of "$read_100k" "$floor_100k")
row "reading a manifest of 100,000 entries" "the run's floor" "(above)" "${ratio}x" "-"
steps=()
for n in 0 1 2 3; do steps+=("$(bench_ms "$scratch/manifest.csv" "ReaderSteps/100000/$n")"); done
row "the reader's own work per entry, without its log lines" "" "" "$(awk -v a="${steps[0]}" -v b="${steps[1]}" \
  -v c="${steps[2]}" -v d="${steps[3]}" 'BEGIN { printf "paths %.2f µs, existence %.2f µs, expected size %.2f µs, measured size %.2f µs", a / 100, (b - a) / 100, (c - b) / 100, (d - c) / 100 }')" "-"
ratio=$(ratio_of "$read_10k" "$read_1k")
row "reading 10,000 entries ($read_10k ms)" "1,000 entries ($read_1k ms)" "≤ 11x" "${ratio}x" "$(verdict "$ratio" 11)"
ratio=$(ratio_of "$read_100k" "$read_10k")
row "reading 100,000 entries" "10,000 entries" "≤ 11x" "${ratio}x" "$(verdict "$ratio" 11)"
ratio=$(ratio_of "$loop_100k" "$(bench_ms "$scratch/manifest.csv" ExistsAndSizeLoop/10000/real_time)")
row "the plain loop over 100,000 files" "over 10,000 files" "(for comparison)" "${ratio}x" "-"
row "one details-log line: hand-over + run log line" "" "" \
  "$(awk -v t="$log_line" 'BEGIN { printf "%.1f µs", t * 0.1 }')" "-"
row "one hand-over to the UI thread, waited for" "" "" \
  "$(awk -v t="$hand_over" 'BEGIN { printf "%.1f µs", t * 0.1 }')" "-"

echo "== exchanging one 1 GiB file, against cp ($rounds rounds)"
"$build/exchange_run" prepare "$scratch/big" 1 1073741824
read -r ours theirs ratio fastest < <(side_by_side "$build/exchange_run exchange $scratch/big 1" \
  "cp $scratch/big/download/file000000.dll $scratch/big/install/file000000.dll")
row "exchanging one 1 GiB file (${ours} s)" "cp of the same file over the installed one (${theirs} s)" \
  "≤ 1.1x" "$(ratios "$ratio" "$fastest")" "$(verdict "$ratio" 1.1)"
# The copy alone, to a name that does not exist yet: no old version to free, no flush.
fresh=$scratch/big/install/copy.dll
read -r ours theirs ratio fastest < <(side_by_side "$build/exchange_run exchange $scratch/big 1" \
  "cp $scratch/big/download/file000000.dll $fresh" "rm -f $fresh")
row "exchanging one 1 GiB file (${ours} s)" "cp of the same file to a new name (${theirs} s)" \
  "(the copy alone)" "$(ratios "$ratio" "$fastest")" "-"
rm -rf "$scratch/big"

echo "== exchanging 10,000 files of 4 KiB, against a bare rename and copy ($rounds rounds)"
"$build/exchange_run" prepare "$scratch/small" 10000 4096
read -r ours theirs ratio fastest < <(side_by_side "$build/exchange_run exchange $scratch/small 10000" \
  "$build/bare_exchange $scratch/small 10000")
row "exchanging 10,000 files of 4 KiB, every line logged (${ours} s)" "bare rename + copy (${theirs} s)" \
  "≤ 4x" "$(ratios "$ratio" "$fastest")" "$(verdict "$ratio" 4)"
# The same bare work in the order that never leaves an installed name without a file.
read -r ours theirs ratio fastest < <(side_by_side "$build/bare_exchange --never-missing $scratch/small 10000" \
  "$build/bare_exchange $scratch/small 10000")
row "the bare work in an order that never leaves a name missing (${ours} s)" "bare rename + copy (${theirs} s)" \
  "(the safe floor)" "$(ratios "$ratio" "$fastest")" "-"
read -r ours theirs ratio fastest < <(side_by_side "$build/exchange_run exchange $scratch/small 10000" \
  "$build/bare_exchange --never-missing $scratch/small 10000")
row "exchanging 10,000 files of 4 KiB, every line logged (${ours} s)" "the safe floor (${theirs} s)" \
  "(above)" "$(ratios "$ratio" "$fastest")" "-"
rm -rf "$scratch/small"

whole_run_row 2000 65536

# The same with the worker and the UI thread on one processor, as on a machine that has
# only one: there neither thread can wait awake for the other, and every hand-over
# wakes the UI thread.
echo "== the same, both threads on one processor"
one_cpu="taskset -c 0"
$one_cpu "$build/manifest_read_bench" --benchmark_filter='(ReadManifest|ExistsAndSizeLoop)/100000/' \
  --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=csv >"$scratch/manifest1.csv" 2>/dev/null
$one_cpu "$build/channels_bench" --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true \
  --benchmark_format=csv >"$scratch/channels1.csv" 2>/dev/null
read_100k=$(bench_ms "$scratch/manifest1.csv" ReadManifest/100000/real_time)
loop_100k=$(bench_ms "$scratch/manifest1.csv" ExistsAndSizeLoop/100000/real_time)
ratio=$(ratio_of "$read_100k" "$loop_100k")
row "one processor: reading a manifest of 100,000 entries ($read_100k ms)" "plain loop ($loop_100k ms)" \
  "≤ 3x" "${ratio}x" "$(verdict "$ratio" 3)"
row "one processor: one details-log line" "" "" \
  "$(awk -v t="$(bench_ms "$scratch/channels1.csv" LogLine/real_time)" 'BEGIN { printf "%.1f µs", t * 0.1 }')" "-"
row "one processor: one hand-over" "" "" \
  "$(awk -v t="$(bench_ms "$scratch/channels1.csv" HandOver/real_time)" 'BEGIN { printf "%.1f µs", t * 0.1 }')" "-"
"$build/exchange_run" prepare "$scratch/small" 10000 4096
read -r ours theirs ratio fastest < <(side_by_side "$one_cpu $build/exchange_run exchange $scratch/small 10000" \
  "$one_cpu $build/bare_exchange $scratch/small 10000")
row "one processor: exchanging 10,000 files of 4 KiB (${ours} s)" "bare rename + copy (${theirs} s)" \
  "≤ 4x" "$(ratios "$ratio" "$fastest")" "$(verdict "$ratio" 4)"
rm -rf "$scratch/small"

echo "== peak memory of the reader and the exchange over 100,000 entries"
"$build/exchange_run" prepare "$scratch/large" 100000 4096
peak=0
for _ in 1 2; do
  kb=$(/usr/bin/time -f %M "$build/exchange_run" read-and-exchange "$scratch/large" 100000 2>&1 >/dev/null | tail -1)
  ((kb > peak)) && peak=$kb
done
mib=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
row "peak memory, reader + exchange of 100,000 entries" "" "≤ 64 MiB" "$mib MiB" "$(verdict "$mib" 64)"
rm -rf "$scratch/large"

echo "== appending to the window's details log: FLTK under Xvfb, Win32 under Wine"
memo_row() {
  local toolkit=$1 out=$scratch/memo.txt
  shift
  xvfb-run -a "$@" "$rounds" 2>/dev/null | tr -d '\r' >"$out"
  local fewer more ratio
  fewer=$(sed -nE 's/^10000 lines: (.*) ms$/\1/p' "$out")
  more=$(sed -nE 's/^100000 lines: (.*) ms$/\1/p' "$out")
  ratio=$(sed -nE 's/^ratio: (.*)$/\1/p' "$out")
  row "appending 100,000 lines to MemoLog, $toolkit ($more ms)" "10,000 lines ($fewer ms)" "≤ 11x" \
    "${ratio}x" "$(verdict "${ratio:-99}" 11)"
}
memo_row FLTK "$build/memo_log_append"
memo_row "Win32 under Wine" "$WINE" build/windows-x64/memo_log_append.exe
print_table
