#!/usr/bin/env bash
# Installs the Debian packages listed in system-packages.txt that are missing,
# then the web application's npm packages. Safe to run again: it skips what is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

# Node is the one tool this script does not install; without a fitting one nothing else helps.
node_problem=$(bash "$here/check-node.sh")
if [[ -n $node_problem ]]; then
  echo "$node_problem" >&2
  exit 1
fi

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < "$here/system-packages.txt"

if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node 20 ships npm 9; the web toolchain wants npm 11 (vite 8). Upgrade from the registry when older.
if [[ "$(npm --version | cut -d. -f1)" -lt 11 ]]; then
  npm install -g npm@11 >/dev/null
fi

if [[ -f "$root/WebContent/package-lock.json" ]]; then
  stamp="$root/WebContent/node_modules/.install-stamp"
  if [[ ! -f "$stamp" || "$root/WebContent/package-lock.json" -nt "$stamp" ]]; then
    (cd "$root/WebContent" && npm ci --no-audit --no-fund)
    touch "$stamp"
  fi
fi
