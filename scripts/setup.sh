#!/usr/bin/env bash
# Installs what is needed, builds the plug-in (Release) and installs Vandra.vst3 into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANDRA_TESTS=OFF
cmake --build build-release --target Vandra_VST3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vandra.vst3"
cp -R build-release/Vandra_artefacts/Release/VST3/Vandra.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Vandra.vst3"
