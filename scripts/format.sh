#!/usr/bin/env bash
# Formats the tracked C and C++ sources by .clang-format, with clang-format
# 14 (Debian 12's; another version formats some lines differently).
# --check changes nothing: it lists the files that differ and fails if any do.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
format=clang-format-14
command -v "$format" >/dev/null || { echo "format: $format is missing (scripts/deps.sh installs it)" >&2; exit 1; }

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--check" ]; then
  differ=()
  for f in "${files[@]}"; do
    "$format" --style=file "$f" | cmp -s - "$f" || differ+=("$f")
  done
  if [ ${#differ[@]} -gt 0 ]; then
    printf 'format: not formatted by .clang-format (run scripts/format.sh):\n' >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
  fi
  exit 0
fi
"$format" --style=file -i "${files[@]}"
