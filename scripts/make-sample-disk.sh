#!/usr/bin/env bash
# Makes a 1.44M floppy image with a volume label, a few files and a folder,
# for the first run of the program. Usage: make-sample-disk.sh IMAGE
set -euo pipefail
image=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\UTIL\r\n' >"$work/AUTOEXEC.BAT"
printf 'FILES=30\r\nBUFFERS=20\r\n' >"$work/CONFIG.SYS"
printf 'Sample disk for Disk Tagscriber.\r\n' >"$work/README.TXT"
head -c 25307 /dev/zero >"$work/COMMAND.COM"
head -c 4096 /dev/zero >"$work/LETTER.DOC"
head -c 12000 /dev/zero >"$work/BUDGET.WK1"
head -c 700 /dev/zero >"$work/NOTES"
head -c 2048 /dev/zero >"$work/CHESS.EXE"

rm -f "$image"
mformat -i "$image" -C -f 1440 -v "SAMPLE DISK" ::
export MTOOLS_NO_VFAT=1
mcopy -i "$image" -m "$work/COMMAND.COM" "$work/AUTOEXEC.BAT" "$work/CONFIG.SYS" "$work/README.TXT" \
    "$work/LETTER.DOC" "$work/BUDGET.WK1" "$work/NOTES" ::
mmd -i "$image" ::GAMES
mcopy -i "$image" -m "$work/CHESS.EXE" ::GAMES
