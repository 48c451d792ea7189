#!/usr/bin/env bash
# Runs the bash completion of stakwise-cli as bash would (COMP_WORDS, COMP_CWORD) in a folder of
# files of every kind, and checks that it offers every command and option the tool's own help
# lists, with the same readable and writable extensions.
#   completion_test.sh COMPLETION STAKWISE_CLI EXAMPLE.stak
set -u
completion=$(realpath "$1")
tool=$(realpath "$2")
example=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir boards
touch a.stak B.SON c.slm d.xml e.kicad_pcb f.txt g.lay h.svg i.PNG j.html k.lyp l.lyd25 m.lyr \
  "with blank.stak" noext stak
cp "$example" board.stak

# shellcheck source=/dev/null
source "$completion"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The sorted offers, one line, for a command line whose last word is the one completed.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _stakwise_cli
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ' -
}

readable='B.SON a.stak board.stak boards c.slm d.xml e.kicad_pcb with blank.stak'
writable='B.SON a.stak board.stak boards d.xml e.kicad_pcb g.lay j.html k.lyp l.lyd25 m.lyr with blank.stak'

# expected offers | the words typed (tab-separated; the last is the one completed)
cases=(
  "apply check convert diff line render show|stakwise-cli	"
  "check convert|stakwise-cli	c"
  "--help --version|stakwise-cli	--"
  "$readable|stakwise-cli	convert	"
  "$writable|stakwise-cli	convert	a.stak	"
  "boards h.svg i.PNG|stakwise-cli	render	a.stak	"
  "$readable|stakwise-cli	render	"
  "$readable|stakwise-cli	show	"
  "$readable|stakwise-cli	check	a.stak	c.slm	"
  "$readable|stakwise-cli	diff	a.stak	"
  "--help --tol|stakwise-cli	diff	a.stak	c.slm	"
  "$readable|stakwise-cli	apply	"
  "B.SON boards e.kicad_pcb|stakwise-cli	apply	a.stak	"
  "--dry-run --help --level --no-backup --output -o|stakwise-cli	apply	a.stak	e.kicad_pcb	"
  "B.SON boards e.kicad_pcb|stakwise-cli	apply	a.stak	e.kicad_pcb	-o	"
  "B.SON boards e.kicad_pcb|stakwise-cli	apply	--output	"
  "$readable|stakwise-cli	apply	--output	x.kicad_pcb	"
  "--dry-run|stakwise-cli	apply	--d"
  "--cell-size --cells --force --help --son-version --thick-metals|stakwise-cli	convert	a.stak	x.son	"
  "--cell-size --cells|stakwise-cli	convert	--ce"
  "12 13|stakwise-cli	convert	--son-version	"
  "|stakwise-cli	convert	--cell-size	2	"
  "$readable|stakwise-cli	convert	--cell-size	2	2	"
  "$writable|stakwise-cli	convert	--son-version	12	a.stak	"
  "fixed proportional semi|stakwise-cli	render	a.stak	--mode	"
  "--mode=proportional|stakwise-cli	render	--mode=p"
  "proportional|stakwise-cli	render	--mode	=	p"
  "fixed proportional semi|stakwise-cli	render	--mode	="
  "boards h.svg i.PNG|stakwise-cli	render	--mode	=	semi	a.stak	"
  "12 13|stakwise-cli	convert	--son-version	=	"
  "conductivity resistance|stakwise-cli	render	--metal-loss	"
  "json text|stakwise-cli	check	--format	"
  "board.stak boards|stakwise-cli	show	bo"
  "with blank.stak|stakwise-cli	show	wi"
  "L1_RES L1_TOP L2_GND L3_PWR L4_BOT|$tool	line	board.stak	--metal	"
  "L2_GND|$tool	line	board.stak	--metal	L2"
  "GND TOP none|stakwise-cli	line	board.stak	--metal	L1_TOP	--below	"
  "--format --freq|stakwise-cli	line	board.stak	--f"
)
for case in "${cases[@]}"; do
  want=${case%%|*}
  IFS=$'\t' read -r -a words <<<"${case#*|}"
  # A completed word that is empty is lost by read: put it back.
  [[ ${case: -1} == $'\t' ]] && words+=("")
  got=$(offers "${words[@]}")
  [[ $got == "$want" ]] || fail "$(printf '%q ' "${words[@]}"): got '$got', want '$want'"
done

# Every command and option of the tool's help is offered.
help=$("$tool" --help) || fail "$tool --help failed"
commands=$(awk 'tolower($0) ~ /^subcommands:/ { on = 1; next } on && NF { print $1 }' <<<"$help")
[[ -n $commands ]] || fail "no commands found in the help"
for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
  [[ " $(_stakwise_cli_options -) " == *" $option "* ]] || fail "option $option not offered"
done
for command in $commands; do
  [[ " $(offers stakwise-cli "") " == *" $command "* ]] || fail "command $command not offered"
  for option in $("$tool" "$command" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    [[ " $(_stakwise_cli_options "$command") " == *" $option "* ]] ||
      fail "$command option $option not offered"
  done
done

# The extensions the help names for reading and writing are the ones completed.
# Both as sorted words: the order of the lists decides nothing.
extensions() { tr -d ' .' <<<"$1" | tr ',' '\n' | LC_ALL=C sort | paste -sd ' ' -; }
readable_help=$(grep -oE 'stack-up to read \([^)]*\)' <<<"$("$tool" convert --help)" | head -1)
writable_help=$(grep -oE 'file to write \([^)]*\)' <<<"$("$tool" convert --help)" | head -1)
readable_help=${readable_help#*(}
writable_help=${writable_help#*(}
[[ $(extensions "${readable_help%)}") == $(extensions "${_stakwise_cli_readable// /,}") ]] ||
  fail "readable: help has '${readable_help%)}', completion '$_stakwise_cli_readable'"
[[ $(extensions "${writable_help%)}") == $(extensions "${_stakwise_cli_writable// /,}") ]] ||
  fail "writable: help has '${writable_help%)}', completion '$_stakwise_cli_writable'"

# bash registers the function for the command.
[[ $(complete -p stakwise-cli) == *"-F _stakwise_cli stakwise-cli"* ]] || fail "not registered"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all completion cases passed"
