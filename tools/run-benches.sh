#!/bin/sh
# Runs every benchmark given, one after the other, whatever each one gives;
# then lists those that missed a target or failed, and exits non-zero if any did.
# Large databases are kept in $QM_BENCH_DATA (default ~/.cache/quillmark-bench).
echo "Quillmark benchmarks (data kept in ${QM_BENCH_DATA:-$HOME/.cache/quillmark-bench})"
missed=""
for bench in "$@"; do
    "$bench" || missed="$missed $(basename "$bench")"
    echo
done
if [ -n "$missed" ]; then
    echo "Targets missed or runs failed in:$missed"
    exit 1
fi
echo "Every benchmark met its targets."
