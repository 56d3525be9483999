#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo company when the user has none yet and
# starts ZovraSii on it with the embedded engine. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zovrasii-ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j "$(nproc)" --target ZovraSii zovrasii-crear-bd

# The embedded engine keeps its lock files in /tmp/firebird, which only the firebird group may
# write; anyone else gets a folder of their own.
if [ -z "${FIREBIRD_LOCK:-}" ] && [ ! -w /tmp/firebird ]; then
  export FIREBIRD_LOCK="${XDG_RUNTIME_DIR:-/tmp}/zovrasii-fblock-$(id -u)"
  mkdir -p "$FIREBIRD_LOCK"
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}/ZovraSii"
config="${XDG_CONFIG_HOME:-$HOME/.config}/ZovraSii"
db="$data/kqvins.gdb"
if [ ! -f "$db" ]; then
  mkdir -p "$data" && chmod 700 "$data"
  echo "run.sh: creating the demo company in $db"
  build/app/zovrasii-crear-bd "$db" db/*.sql db/demo/*.sql
fi
# The first start opens installation "INS" on that database; its options get the demo login.
mkdir -p "$config" && chmod 700 "$config"
build/app/zovrasii-crear-bd --login-demo "$config/INS/ZovraSii.xml"

exec build/app/ZovraSii "$@"
