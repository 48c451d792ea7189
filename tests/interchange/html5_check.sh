#!/bin/sh
# Has html5lib parse the HTML summary stakwise-cli writes of each stack-up, in strict mode, and
# looks at what HTML5 leaves to the page: its language, character set and title (the stack-up's
# file name), and no presentational attributes. "broken" drops the document type first, so a
# test can show that the check sees a fault. Exit 77 (skipped) without python3-html5lib.
#   html5_check.sh CLI WORKDIR ok|broken STAK...
set -eu
cli=$1 work=$2 mode=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
py=
# The system's interpreter has the Debian package; another python3 may come first on the path.
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import html5lib' >/dev/null 2>&1; then
    py=$candidate
    break
  fi
done
if [ -z "$py" ]; then
  echo "python3-html5lib is not installed (scripts/install-deps.sh installs it for the tests)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
pages=
for stak in "$@"; do
  name=$(basename "$stak")
  page="$work/${name%.*}.html"
  "$cli" convert "$stak" "$page"
  if [ "$mode" = broken ]; then sed -i '1d' "$page"; fi
  pages="$pages $page=$name"
done
# shellcheck disable=SC2086
"$py" "$here/check_html5.py" $pages
