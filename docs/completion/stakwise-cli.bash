# bash completion for stakwise-cli                                    -*- shell-script -*-
# Completes the commands, their options and option values, and file names by the formats each
# place takes: stack-ups to read, convert's output formats, render's pictures, apply's designs.

_stakwise_cli_readable='stak slm son xml kicad_pcb'
_stakwise_cli_writable='stak son lay lyr html xml lyp lyd25 kicad_pcb'
_stakwise_cli_pictures='svg png'
_stakwise_cli_designs='kicad_pcb son'

# The options of a command; "-" stands for the command line without one.
_stakwise_cli_options() {
    case $1 in
        -) echo '--help --version' ;;
        convert) echo '--son-version --cell-size --cells --thick-metals --force --help' ;;
        show) echo '--z --help' ;;
        render) echo '--mode --min --max --width --height --metal-loss --help' ;;
        check) echo '--strict --format --help' ;;
        diff) echo '--tol --help' ;;
        apply) echo '-o --output --dry-run --no-backup --level --help' ;;
        line) echo '--metal --width --spacing --gap --metal2 --width2 --offset2 --as-sheet --etch-factor --top-width --above --below --freq --sweep --roughness --roughness-model --target --format --length --touchstone --ref --touchstone-format --help' ;;
    esac
}

# How many values an option takes (0 for a flag).
_stakwise_cli_arity() {
    case $1 in
        --cell-size | --cells) echo 2 ;;
        -o | --output) echo 1 ;;
        --son-version | --mode | --min | --max | --width | --height | --metal-loss | --format | \
            --tol | --metal | --spacing | --gap | --above | --below | --freq | --target | --sweep | \
            --roughness | --roughness-model | --length | --touchstone | --ref | \
            --touchstone-format | --metal2 | --width2 | --offset2 | --etch-factor | \
            --top-width | --level) echo 1 ;;
        *) echo 0 ;;
    esac
}

# Folders, and files whose extension (any letter case) is one of the words in $2.
_stakwise_cli_files() {
    local cur=$1 extensions=$2 path ext lower
    local -a found
    mapfile -t found < <(compgen -f -- "$cur")
    for path in "${found[@]}"; do
        if [[ -d $path ]]; then
            COMPREPLY+=("$path")
            continue
        fi
        [[ $path == *.* ]] || continue
        lower=${path##*.}
        lower=${lower,,}
        for ext in $extensions; do
            if [[ $lower == "$ext" ]]; then
                COMPREPLY+=("$path")
                break
            fi
        done
    done
    # Only inside a completion that bash itself runs: names get quoted and folders a slash.
    compopt -o filenames 2>/dev/null
    return 0
}

# The layer names of the metals of a stack-up, read by the tool itself: in the metal table
# (the second), the column before "Level".
_stakwise_cli_metals() {
    local input=$1 tool=$2
    [[ -f $input ]] || return 0
    "$tool" show "$input" 2>/dev/null | awk -F '\t' '
        /^$/ { table++; next }
        table != 1 { next }
        !column { for (i = 2; i <= NF; i++) if ($i == "Level") column = i - 1; next }
        $column != "" { print $column }'
}

_stakwise_cli() {
    # Bash splits "--mode=semi" at "=" into three words: joined again here. Then the word
    # completed is only what follows "=" (split), or the whole "--mode=..." (not split).
    local -a words=()
    local cword=0 i split=0
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        if [[ ${COMP_WORDS[i]} == = && ${#words[@]} -gt 0 && ${words[-1]} == --* ]]; then
            words[-1]+==
            ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1)) && split=1
        elif ((i > 0)) && [[ ${COMP_WORDS[i - 1]} == = && ${words[-1]} == --*= ]]; then
            words[-1]+=${COMP_WORDS[i]}
            ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1)) && split=1
        else
            words+=("${COMP_WORDS[i]}")
            ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
        fi
    done
    local cur=${words[cword]}
    local tool=${words[0]}
    local command='' word arity skip=0
    local -a positionals=()
    COMPREPLY=()

    # The command, the positional arguments before the word completed and the option whose
    # value that word is, if any.
    local pending=''
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if ((skip > 0)); then
            ((skip--))
            continue
        fi
        pending=''
        if [[ $word == -* ]]; then
            [[ $word == *=* ]] && continue
            arity=$(_stakwise_cli_arity "$word")
            if ((arity > 0)); then
                skip=$arity
                pending=$word
            fi
        elif [[ -z $command ]]; then
            command=$word
        else
            positionals+=("$word")
        fi
    done
    ((skip == 0)) && pending=''

    # A value written as --option=VALUE.
    local prefix=''
    if [[ -z $pending && $cur == --*=* ]]; then
        pending=${cur%%=*}
        ((split)) || prefix=$pending=
        cur=${cur#*=}
    fi

    if [[ $pending == -o || $pending == --output ]]; then
        _stakwise_cli_files "$cur" "$_stakwise_cli_designs"
        return 0
    fi
    if [[ -n $pending ]]; then
        local values=''
        case $pending in
            --son-version) values='12 13' ;;
            --mode) values='fixed proportional semi' ;;
            --metal-loss) values='conductivity resistance' ;;
            --format) values='text json' && [[ $command == line ]] && values='text json csv' ;;
            --sweep) values='lin log' ;;
            --roughness-model) values='hammerstad groiss' ;;
            --touchstone-format) values='ri ma' ;;
            --above | --below) values='TOP GND none' ;;
            --metal | --metal2) values=$(_stakwise_cli_metals "${positionals[0]:-}" "$tool") ;;
        esac
        local value
        for value in $(compgen -W "$values" -- "$cur"); do
            COMPREPLY+=("$prefix$value")
        done
        return 0
    fi

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_stakwise_cli_options -)" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W 'convert show render check diff line apply' -- "$cur")
        fi
        return 0
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_stakwise_cli_options "$command")" -- "$cur")
        return 0
    fi

    # The formats the next positional argument takes; none once all are given.
    local formats=''
    case $command:${#positionals[@]} in
        convert:0 | render:0 | show:0 | line:0 | diff:0 | diff:1 | check:* | apply:0)
            formats=$_stakwise_cli_readable ;;
        convert:1) formats=$_stakwise_cli_writable ;;
        render:1) formats=$_stakwise_cli_pictures ;;
        apply:1) formats=$_stakwise_cli_designs ;;
    esac
    if [[ -n $formats ]]; then
        _stakwise_cli_files "$cur" "$formats"
    else
        mapfile -t COMPREPLY < <(compgen -W "$(_stakwise_cli_options "$command")" -- "$cur")
    fi
    return 0
}

complete -F _stakwise_cli stakwise-cli
