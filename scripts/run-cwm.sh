#!/usr/bin/env bash
# Starts the board window, or says in one line why it cannot be shown.
set -u
program=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "make run: no display to show the window on (DISPLAY is not set); run it from a desktop session." >&2
  exit 1
fi
exec "$program"
