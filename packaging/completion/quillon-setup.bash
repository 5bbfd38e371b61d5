# bash completion for quillon-setup
# The options come from the program's own --help, so that they cannot drift
# apart; the drives from its --list-drives.

_quillon_setup()
{
    local cur prev words cword
    _init_completion -n : || return

    if [[ $prev == --build-diskette ]]; then
        local drives
        drives=$("$1" --list-drives 2>/dev/null | cut -f1)
        COMPREPLY=($(compgen -W "A: B: $drives" -- "$cur"))
        _filedir
        __ltrim_colon_completions "$cur"
        return
    fi
    if ((cword == 1)); then
        local options
        options=$("$1" --help 2>/dev/null | grep -oE -- '(^|[][ |])--?[A-Za-z][A-Za-z0-9-]*' |
            sed -E 's/^[][ |]//' | sort -u)
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    fi
} &&
    complete -F _quillon_setup quillon-setup
