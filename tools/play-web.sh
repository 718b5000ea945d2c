#!/usr/bin/env bash
# Builds the web version (tools/build-web.sh) and serves its page for a
# browser: on this machine's loopback address unless --host names another.
#
#   tools/play-web.sh [--host ADDRESS] [--port N] [--dir DIR]
#
# To play on a phone on the same network, serve on this machine's address
# on that network (--host 192.168.1.20, say, or --host 0.0.0.0 for every
# address) and open the printed port from the phone's browser. Anyone on
# that network can then load the page: it is the game's files and nothing
# else, but choose the network.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-web"
host=127.0.0.1
port=8080
while (($#)); do
  case "$1" in
    --host) host="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "play-web: unknown argument '$1' (--host ADDRESS, --port N, --dir DIR)" >&2; exit 2 ;;
  esac
done
bash "$root/tools/build-web.sh" "$dir"
if [[ "$host" == 127.* || "$host" == localhost || "$host" == ::1 ]]; then
  echo "play-web: open http://$host:$port/ in a browser (add ?level=NAME for a level);"
  echo "play-web: for a phone on this network, run again with --host and this machine's address there"
else
  echo "play-web: serving on $host for other machines; from a phone open http://<this machine's address>:$port/"
  echo "play-web: (the offline copy needs https or localhost; over plain http a phone plays online only)"
fi
exec node "$root/tools/web-serve.mjs" "$dir/page" --host "$host" --port "$port"
