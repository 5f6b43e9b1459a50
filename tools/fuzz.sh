#!/bin/sh
# Fuzzes the report engine's selection-formula parser and template reader with
# libFuzzer (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in a build
# folder of its own, each target for FUZZ_SECONDS seconds (default 180).
#
#   FUZZ_SECONDS=600 sh tools/fuzz.sh          longer runs
#   FUZZ_TARGETS=formula sh tools/fuzz.sh      one target only
#   FUZZ_MERGE=1 sh tools/fuzz.sh              add inputs that reach new code
#                                              to the corpus kept in the tree
#
# Inputs that crash, hang or run out of memory are written into the target's
# corpus folder (tests/fuzz/corpus-*/crash-..., timeout-..., oom-...);
# keep them there: the normal tests replay every file of the corpus.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${FUZZ_BUILD:-$ROOT/build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-180}
TARGETS=${FUZZ_TARGETS:-"formula template"}
JOBS=${FUZZ_JOBS:-1}

CXX=${FUZZ_CXX:-}
if [ -z "$CXX" ]; then
  for c in clang++-14 clang++; do
    if command -v "$c" >/dev/null 2>&1; then CXX=$c; break; fi
  done
fi
[ -n "$CXX" ] || { echo "fuzz.sh: clang++ is needed (Debian: clang-14 libclang-rt-14-dev)" >&2; exit 1; }

# The fuzz targets are CMake targets of their own (tests/fuzz), built with the
# sanitizers in a build folder of their own.
cmake -S "$ROOT" -B "$OUT" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_COMPILER="$(echo "$CXX" | sed "s/++//")" -DQM_FUZZ=ON >/dev/null
for t in $TARGETS; do
  echo "== building fuzz_$t"
  cmake --build "$OUT" --target "fuzz_$t" -j "${FUZZ_BUILD_JOBS:-4}"
done

status=0
for t in $TARGETS; do
  corpus="$ROOT/tests/fuzz/corpus-$t"
  work="$OUT/corpus-$t"
  mkdir -p "$corpus" "$work"
  echo "== running fuzz_$t for ${SECONDS_EACH}s"
  # New inputs go to the build folder; the tree's corpus is read as seed.
  parallel=""
  [ "$JOBS" -gt 1 ] && parallel="-jobs=$JOBS -workers=$JOBS"
  dict=""
  [ -f "$ROOT/tests/fuzz/$t.dict" ] && dict="-dict=$ROOT/tests/fuzz/$t.dict"
  # shellcheck disable=SC2086
  if ! (cd "$OUT" && "$OUT/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
         $parallel $dict -print_final_stats=1 -artifact_prefix="$corpus/" "$work" "$corpus"); then
    echo "fuzz_$t found a fault; the input is in $corpus" >&2
    status=1
  fi
  if [ "${FUZZ_MERGE:-0}" = "1" ]; then
    (cd "$OUT" && "$OUT/fuzz_$t" -merge=1 "$corpus" "$work")
  fi
done
exit $status
