#!/usr/bin/env bash
# Prints one line saying why the Node.js on PATH cannot build the web application, or nothing
# when it can. Node is not installed by install-deps.sh: Debian 12's own nodejs is 18 (the
# web toolchain needs 20.19) and comes without npm.
need="tervalo needs Node.js 20.19 or newer with npm (from nodejs.org or NodeSource; Debian 12's nodejs is too old)"
version=$(node --version 2>/dev/null) || version=""
if [[ ! $version =~ ^v([0-9]+)\.([0-9]+)\. ]]; then
  echo "$need, and finds no node command"
elif ((BASH_REMATCH[1] < 20 || (BASH_REMATCH[1] == 20 && BASH_REMATCH[2] < 19))); then
  echo "$need, and finds Node.js $version"
elif ! command -v npm >/dev/null; then
  echo "$need, and finds Node.js $version without npm"
fi
