#!/usr/bin/env python3
"""The manual pages, the programs' --help and the bash completion name the
same options and commands, so that none of them drifts from the others.

    manuals_match_help.py MAN_DIR QUILLON_SETUP QARC COMPLETION_DIR

Each page renders without a warning (MANWIDTH=80 man --warnings -l). From the
rendered page: the item headings of OPTIONS, and for qarc each entry of
COMMANDS with the options in its heading and its own items. From the running
programs: the options that quillon-setup --help, qarc --help and each
qarc COMMAND --help name, and the commands qarc --help lists. From the
completion scripts, run in bash: what Tab offers after the program's name
and after a command.
"""
import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?:^|(?<=[\s\[|(,]))(--?[A-Za-z][A-Za-z0-9-]*)")

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)


def options_in(text):
    return set(OPTION.findall(text))


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"{' '.join(command)} exits {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def render(page):
    environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                            env=environment)
    if result.returncode != 0 or result.stderr.strip():
        fail(f"man --warnings -l {page} exits {result.returncode} and says: {result.stderr.strip()}")
    # Plain text: no overstriking, every kind of dash an ASCII hyphen.
    text = re.sub(r".\x08", "", result.stdout)
    return text.replace("\u2010", "-").replace("\u2212", "-")


def sections(text):
    """Section name -> its lines (the headings start in column 0)."""
    result, current = {}, None
    for line in text.splitlines():
        if line and not line[0].isspace():
            current = line.strip()
            result[current] = []
        elif current is not None:
            result[current].append(line)
    return result


def indent(line):
    return len(line) - len(line.lstrip(" "))


def headings(lines, depth):
    """The lines that start an item at the given indentation."""
    return [line.strip() for line in lines if line.strip() and indent(line) == depth]


def command_entries(lines):
    """COMMANDS: command -> the options of its heading and of its own items."""
    entries, current = {}, None
    for line in lines:
        if not line.strip():
            continue
        if indent(line) == 7:
            current = line.split()[0]
            entries[current] = options_in(line)
        elif indent(line) == 11 and current is not None and line.lstrip().startswith("-"):
            entries[current] |= options_in(line)
    return entries


def compare(what, from_help, from_page):
    if from_help != from_page:
        fail(f"{what}: only in --help {sorted(from_help - from_page)}, "
             f"only in the manual page {sorted(from_page - from_help)}")


def complete(completion, function, words):
    """What bash offers for the last of words, through the completion script."""
    script = r"""
source /usr/share/bash-completion/bash_completion
source "$1"
function=$2
shift 2
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""
    result = subprocess.run(["bash", "-c", script, "bash", completion, function, *words],
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"completing {words}: bash exits {result.returncode}: {result.stderr.strip()}")
    return set(line for line in result.stdout.splitlines() if line)


def main():
    man_dir, quillon_setup, qarc, completion_dir = sys.argv[1:5]

    # ---- quillon-setup ----
    page = sections(render(os.path.join(man_dir, "quillon-setup.1.gz")))
    for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES",
                 "EXAMPLES", "SEE ALSO"):
        if name not in page:
            fail(f"quillon-setup(1) has no {name} section")
    help_options = options_in(run(quillon_setup, "--help"))
    page_options = set()
    for heading in headings(page.get("OPTIONS", []), 7):
        page_options |= options_in(heading)
    compare("quillon-setup options", help_options, page_options)
    environment = " ".join(page.get("ENVIRONMENT", []))
    for variable in ("QUILLON_DRIVE_A", "QUILLON_DRIVE_B", "TEMP", "QUILLON_OPENER"):
        if variable not in environment:
            fail(f"quillon-setup(1) does not describe {variable}")

    # ---- qarc ----
    page = sections(render(os.path.join(man_dir, "qarc.1.gz")))
    for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS", "ENVIRONMENT",
                 "FILES", "EXAMPLES", "SEE ALSO"):
        if name not in page:
            fail(f"qarc(1) has no {name} section")
    usage = run(qarc, "--help")
    help_commands = set(re.findall(r"^  qarc ([a-z]+)", usage, re.MULTILINE))
    if not help_commands:
        fail("qarc --help lists no commands")
    page_commands = command_entries(page.get("COMMANDS", []))
    compare("qarc commands", help_commands, set(page_commands))
    top_options = set()
    for heading in headings(page.get("OPTIONS", []), 7):
        top_options |= options_in(heading)
    # The usage's own lines name the commands' options; the rest is the tool's.
    usage_prose = "\n".join(line for line in usage.splitlines() if not line.startswith("  qarc "))
    compare("qarc options", options_in(usage_prose), top_options)
    for command in sorted(help_commands & set(page_commands)):
        compare(f"qarc {command} options", options_in(run(qarc, command, "--help")), page_commands[command])

    # ---- bash completion, with the programs found on PATH as a user has them ----
    with tempfile.TemporaryDirectory() as bin_dir:
        os.symlink(os.path.abspath(quillon_setup), os.path.join(bin_dir, "quillon-setup"))
        os.symlink(os.path.abspath(qarc), os.path.join(bin_dir, "qarc"))
        os.environ["PATH"] = bin_dir + os.pathsep + os.environ["PATH"]
        setup_completion = os.path.join(completion_dir, "quillon-setup.bash")
        qarc_completion = os.path.join(completion_dir, "qarc.bash")
        offered = complete(setup_completion, "_quillon_setup", ["quillon-setup", "-"])
        compare("quillon-setup: Tab after the name", help_options, offered)
        offered = complete(setup_completion, "_quillon_setup", ["quillon-setup", "--build-diskette", ""])
        if not {"A:", "B:"} <= offered:
            fail(f"quillon-setup --build-diskette Tab offers {sorted(offered)}, not A: and B:")
        offered = complete(qarc_completion, "_qarc", ["qarc", ""])
        compare("qarc: Tab after the name", help_commands | options_in(usage_prose), offered)
        for command in sorted(help_commands):
            offered = complete(qarc_completion, "_qarc", ["qarc", command, "-"])
            compare(f"qarc {command}: Tab after -", options_in(run(qarc, command, "--help")) | {"--help"},
                    offered)

    if failures:
        return 1
    print(f"PASS: quillon-setup's {len(help_options)} options, qarc's {len(help_commands)} commands "
          "and their options agree in --help, the manual pages and the completion")
    return 0


if __name__ == "__main__":
    sys.exit(main())
