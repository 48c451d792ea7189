#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus
# (the fixtures under tests/data and examples/). Exits non-zero on any crash, hang, timeout or
# sanitizer report; the input that caused it is left under BUILD_DIR/fuzz/findings/TARGET/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (defaults: 60 seconds, all five targets)
# STAKWISE_FUZZ_BUILD_DIR chooses the build folder (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(stak_reader_fuzz son_import_fuzz slm_import_fuzz kicad_import_fuzz emxml_import_fuzz)
build_dir=${STAKWISE_FUZZ_BUILD_DIR:-build-fuzz}

CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DSTAKWISE_BUILD_FUZZ=ON -DSTAKWISE_BUILD_UI=OFF \
  -DSTAKWISE_BUILD_BENCH=OFF -DSTAKWISE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  case "$target" in
    stak_reader_fuzz) pattern='*.stak' ;;
    son_import_fuzz) pattern='*.son' ;;
    slm_import_fuzz) pattern='*.slm' ;;
    kicad_import_fuzz) pattern='*.kicad_pcb' ;;
    emxml_import_fuzz) pattern='*.xml' ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
  work="$build_dir/fuzz/run/$target"
  rm -rf "$work/seeds" "$work/findings"
  mkdir -p "$work/seeds" "$work/corpus" "$work/findings"
  find tests/data examples -type f -name "$pattern" -exec cp {} "$work/seeds/" \;
  options=()
  [ -f "fuzz/$target.dict" ] && options+=("-dict=fuzz/$target.dict")
  if [ "$target" = kicad_import_fuzz ]; then
    # Mutations rarely nest deeper than a few levels: a seed nesting past the reader's limit.
    { printf '(kicad_pcb\n (general\n  '; head -c 1200 /dev/zero | tr '\0' '('; } \
      >"$work/seeds/deep_nesting.kicad_pcb"
  fi
  echo "== $target: $seconds s on $(ls "$work/seeds" | wc -l) seeds"
  # New inputs go to corpus/ (kept between local runs); the seeds stay as committed.
  if "$build_dir/fuzz/$target" "${options[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" "$work/seeds" \
    >"$work/log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$work/log" || true
  else
    tail -n 80 "$work/log"
    echo "== $target FAILED: see $work/log and $work/findings/"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets ran clean for $seconds s each"
