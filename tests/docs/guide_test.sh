#!/usr/bin/env bash
# The user guide's links between its sections lead to a heading and its links to other files to
# a file (and to a heading of another Markdown file where they name one), no two headings share
# an anchor, and every picture it shows is there, small, and used.
#   guide_test.sh GUIDE.md
set -u
guide=$1
folder=$(dirname "$guide")
max_bytes=$((150 * 1024))

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The anchors of a Markdown file's headings, made as the usual renderers make them: lower case,
# punctuation dropped, blanks as hyphens. Fenced code is no heading.
anchors() {
  awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

[[ -f $guide ]] || {
  echo "FAIL: $guide missing"
  exit 1
}
own=$(anchors "$guide")
duplicates=$(sort <<<"$own" | uniq -d)
[[ -z $duplicates ]] || fail "headings share an anchor: $duplicates"

links=$(grep -oE '\]\([^)]*\)' "$guide" | sed 's/^](//; s/)$//')
[[ -n $links ]] || fail "no links found"
while read -r link; do
  [[ -z $link || $link == http*://* ]] && continue
  target=${link%%#*}
  anchor=''
  [[ $link == *#* ]] && anchor=${link#*#}
  if [[ -z $target ]]; then
    grep -qxF -- "$anchor" <<<"$own" || fail "no section for #$anchor"
    continue
  fi
  [[ -f $folder/$target ]] || {
    fail "$target missing"
    continue
  }
  # A link into another Markdown file (the README) must find its heading there too.
  if [[ -n $anchor && $target == *.md ]]; then
    anchors "$folder/$target" | grep -qxF -- "$anchor" || fail "no section #$anchor in $target"
  fi
  if [[ $target == images/* ]]; then
    size=$(stat -c %s "$folder/$target")
    ((size <= max_bytes)) || fail "$target is $size bytes, more than $max_bytes"
  fi
done <<<"$links"

# A picture that the guide does not show is a leftover.
for picture in "$folder"/images/*.png; do
  [[ -e $picture ]] || continue
  grep -qF "](images/$(basename "$picture"))" "$guide" || fail "$picture is not in the guide"
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "guide links and pictures checked"
