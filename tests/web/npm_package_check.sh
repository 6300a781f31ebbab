#!/usr/bin/env bash
# Packs the tree as the npm package (the module and its Node launcher from
# build-wasm/), installs the tarball into a fresh prefix, and runs a session
# and the options through the calcomb that npm installed.
# Usage: npm_package_check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-wasm}"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
packaged="$(node -p 'require("./package.json").version')"
if [ "$version" != "$packaged" ]; then
  echo "package.json says $packaged, the build $version"
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
npm pack --silent --pack-destination "$work" >/dev/null
tarball="$work/calcomb-$version.tgz"
[ -f "$tarball" ] || { echo "npm pack made no $tarball"; exit 1; }
npm install --global --prefix "$work/prefix" --offline --no-audit --no-fund --silent "$tarball"

source tests/install/session_check.sh
check_session "$work/prefix/bin/calcomb"
check_options "$work/prefix/bin/calcomb" "$version"
echo "npm package: $(basename "$tarball") installed, session and options as expected"
