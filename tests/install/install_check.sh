#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs what was installed: a short
# session, --help and --version, and the files a user looks for, the manual
# page in English and in Italian among them.
# Usage: install_check.sh CMAKE BUILD_DIR VERSION
set -euo pipefail
cmake="$1"
build="$2"
version="$3"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for file in bin/calcomb share/man/man1/calcomb.1 share/man/it/man1/calcomb.1 share/doc/calcomb/README.md \
  share/doc/calcomb/LEGGIMI.md share/doc/calcomb/LICENSE; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$prefix/bin/calcomb" ] || { echo "bin/calcomb is not executable"; exit 1; }

source "$(dirname "$0")/session_check.sh"
check_session "$prefix/bin/calcomb"
check_options "$prefix/bin/calcomb" "$version"
check_manual_pages "$prefix/share/man"
echo "installed program: session, --help and --version, both manual pages as expected"
