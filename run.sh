#!/usr/bin/env bash
# Installs what is missing, builds build/ and runs Velmora with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
exec "$root/build/velmora" "$@"
