#!/usr/bin/env bash
# The manual pages format without a warning (as lintian checks them), and stakwise-cli(1)
# describes every command and option that the tool's own help lists.
#   man_test.sh MAN_FOLDER STAKWISE_CLI
set -u
pages=$1
tool=$2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for page in "$pages"/stakwise.1 "$pages"/stakwise-cli.1; do
  [[ -f $page ]] || {
    fail "$page missing"
    continue
  }
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [[ -z $warnings ]] || fail "groff on $page: $warnings"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
      man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man on $page: $warnings"
  fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qE "^\.SH \"?$section\"?$" "$page" || fail "$page has no section $section"
  done
done

# The page's text with roff's escaped hyphens made plain.
cli_page=$(sed 's/\\-/-/g' "$pages/stakwise-cli.1")
help=$("$tool" --help) || fail "$tool --help failed"
commands=$(awk 'tolower($0) ~ /^subcommands:/ { on = 1; next } on && NF { print $1 }' <<<"$help")
[[ -n $commands ]] || fail "no commands found in the help"
for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
  grep -qE -- "^\.(B|BR|BI|OP) $option( |$)" <<<"$cli_page" || fail "option $option not described"
done
commands_section=$(sed -n '/^\.SH COMMANDS/,/^\.SH /p' <<<"$cli_page")
alternatives=$(paste -sd '|' <<<"$commands")
for command in $commands; do
  grep -qE "^\.B $command$" <<<"$cli_page" || fail "command $command not in the synopsis"
  # The command's entry: from its heading to the next command's or the section's end.
  entry=$(awk -v command="$command" -v all="^[.]BI? \"?($alternatives)( |\"|$)" '
    $0 ~ all { inside = ($2 == command || $2 == "\"" command) }
    /^[.]SH/ && NR > 1 { inside = 0 }
    inside' <<<"$commands_section")
  [[ -n $entry ]] || fail "command $command has no entry under COMMANDS"
  for option in $("$tool" "$command" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    [[ $option == --help ]] && continue
    grep -qE -- "^\.(B|BR|BI) $option( |$)" <<<"$entry" ||
      fail "$command option $option not described in its entry"
  done
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "manual pages checked"
