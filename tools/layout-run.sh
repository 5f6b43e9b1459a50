#!/bin/sh
# Lays out the working folder of the suite: every program, the report
# templates and the help file as they come; a demo database only when the
# folder has no orders.mdb yet.
set -e
BUILD="$1"
RUNDIR="$2"
mkdir -p "$RUNDIR"
for f in "$BUILD"/bin/*; do
  [ -x "$f" ] && [ -f "$f" ] && cp -f "$f" "$RUNDIR/"
done
for f in reports/templates/*.rpt; do
  [ -f "$f" ] && cp -f "$f" "$RUNDIR/"
done
[ -f menu/help/orders.hlp ] && cp -f menu/help/orders.hlp "$RUNDIR/"
if [ ! -f "$RUNDIR/orders.mdb" ]; then
  (cd "$RUNDIR" && ./makedb --demo)
fi
exit 0
