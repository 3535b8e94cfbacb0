#!/usr/bin/env bash
# Every crash state of every scenario in the three settings: the default,
# synchronous=EXTRA and WAL. Usage: powercut_full.sh WORK DRIVER [ARGS...]
# Prints the figures and keeps them in WORK/figures.txt; exits 1 when a
# state failed in any setting.
set -u
work=$1
shift
mkdir -p "$work"
status=0
: >"$work/figures.txt"
for setting in default extra wal; do
    "$@" --work "$work/$setting" --setting "$setting" --jobs "${POWERCUT_JOBS:-4}" | tee -a "$work/figures.txt"
    rc=${PIPESTATUS[0]}
    [ "$rc" -eq 0 ] || status=1
    [ "$rc" -le 1 ] || echo "powercut: the $setting run stopped with status $rc" | tee -a "$work/figures.txt"
done
exit "$status"
