#!/usr/bin/env bash
# Builds and runs every test under AddressSanitizer with UBSan, then under ThreadSanitizer,
# each in its own build folder. Not part of CI: slow. `scripts/sanitize.sh asan` or `tsan` runs one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Sanitized JUCE builds need a lot of memory per compiler; VANDRA_JOBS lowers the count on a shared machine.
jobs=${VANDRA_JOBS:-$(( $(nproc) > 4 ? 4 : $(nproc) ))}

run_with() {
  local dir=$1 flags=$2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" -DCMAKE_C_FLAGS="$flags -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags"
  cmake --build "$dir" --parallel "$jobs"
  local run=(ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 1800)
  if [ -z "${DISPLAY:-}" ]; then xvfb-run -a "${run[@]}"; else "${run[@]}"; fi
}

which=${1:-both}
if [ "$which" != tsan ]; then
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp \
    run_with build-asan "-fsanitize=address,undefined"
fi
if [ "$which" != asan ]; then
  # The longest access history: a suppression matches either access's stack, and an earlier access whose stack
  # has left the history cannot match, so JUCE's suppressed inSetState race was reported now and then.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=7 suppressions=$PWD/scripts/tsan.supp" \
    run_with build-tsan "-fsanitize=thread"
fi
