# bash completion for qarc
# The commands come from 'qarc --help' and each command's options from
# 'qarc COMMAND --help', so that they follow the tool.

# The options that a help text on standard input names.
_qarc_option_words()
{
    grep -oE -- '(^|[][ |])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[][ |]//' | sort -u
}

_qarc()
{
    local cur prev words cword
    _init_completion -n : || return

    if ((cword == 1)); then
        # The usage lists one line per command; the rest names the tool's own options.
        local usage commands options
        usage=$("$1" --help 2>/dev/null)
        commands=$(sed -nE 's/^  qarc ([a-z]+).*/\1/p' <<<"$usage")
        options=$(grep -v '^  qarc ' <<<"$usage" | _qarc_option_words)
        COMPREPLY=($(compgen -W "$commands $options" -- "$cur"))
        return
    fi

    local command=${words[1]}
    case $prev in
        -C)
            _filedir -d
            return
            ;;
        --host)
            _filedir
            return
            ;;
        --name)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$("$1" "$command" --help 2>/dev/null | _qarc_option_words) --help" -- "$cur"))
        return
    fi
    if [[ $command == probe ]]; then
        COMPREPLY=($(compgen -W "A: B:" -- "$cur"))
    fi
    _filedir
    __ltrim_colon_completions "$cur"
} &&
    complete -F _qarc qarc
