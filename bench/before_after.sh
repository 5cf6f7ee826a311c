#!/usr/bin/env bash
# Two release builds measured in turn on the same cores: start-up, `dorix search`, 2000 devices
# listed and shown, and the 2000-device flood with its peak memory. As root (the lab benchmarks
# make their own private network namespaces).
#   bench/before_after.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [CORES]
set -u
before=$1 after=$2 rounds=${3:-3} cores=${4:-0-3}
for i in $(seq "$rounds"); do
  for side in before after; do
    d=$before; [ "$side" = after ] && d=$after
    echo "## round $i $side ($d)"
    taskset -c "$cores" "$d/bench/lab_bench" --benchmark_filter='ColdStart|ConsoleSearch' 2>/dev/null | grep median
    taskset -c "$cores" "$d/bench/device_table_bench" --benchmark_filter=ListAndShow --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true 2>/dev/null | grep median
    /usr/bin/time -f "flood: %e s, peak %M KB" taskset -c "$cores" "$d/tests/lab_flood_test" \
      --gtest_filter='*TwoThousandDevicesAnsweringOneBroadcast*' 2>&1 | grep -E '^flood|FAILED'
  done
done
