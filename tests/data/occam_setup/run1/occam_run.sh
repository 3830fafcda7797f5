#!/bin/sh
# Runs Occam2D on the startup file of this folder: the program OCCAM2D
# names when it is set, else Occam2D or occam2d from the PATH.
runnable() { [ -f "$1" ] && [ -x "$1" ]; }
from=$(pwd)
CDPATH= cd -- "$(dirname -- "$0")" || exit 1
program=
if [ -n "$OCCAM2D" ]; then
    case $OCCAM2D in
        /*) program=$OCCAM2D ;;
        */*) program=$from/$OCCAM2D ;;
        *) program=$(command -v "$OCCAM2D") ;;
    esac
    if ! runnable "$program"; then
        echo "OCCAM2D names \"$OCCAM2D\", which is not a program that can be run." >&2
        exit 127
    fi
else
    for name in Occam2D occam2d; do
        found=$(command -v "$name") && runnable "$found" && {
            program=$found
            break
        }
    done
    if [ -z "$program" ]; then
        echo "Occam2D was not found: neither Occam2D nor occam2d is on the PATH. Put the program on the PATH, or set OCCAM2D to its path." >&2
        exit 127
    fi
fi
exec "$program" "$@"
