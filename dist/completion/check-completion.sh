#!/usr/bin/env bash
# Drives nimbrelctl's bash completion as bash would (COMP_WORDS, COMP_CWORD set by hand)
# against the built nimbrelctl and temporary phone books, in a plain bash without the
# bash-completion package.
# Usage: check-completion.sh COMPLETION-FILE NIMBRELCTL
set -uo pipefail

completion=$(realpath "$1")
built=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2

# A copy of nimbrelctl run from its own folder reads the phone book beside it: the
# default phone book of the cases that name none.
mkdir bin
cp "$built" bin/nimbrelctl
cat >bin/rasphone.pbk <<'PBK'
[Office Line]
Driver=simulated-modem
PhoneNumber=555-0101

[Dial $(touch PWNED) now]
Driver=simulated-modem

[Home]
Driver=simulated-modem
PBK
other="$scratch/other book.pbk"
cat >"$other" <<'PBK'
[Cottage Link]
Driver=simulated-modem
PBK
touch pw.txt pwd-old.txt "pw *"

# shellcheck source=/dev/null
source "$completion"
# Outside a real completion compopt refuses to run; record what was asked instead.
compopt() { compopt_seen+=" $*"; }

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# complete WORD... : the last word is the one under the cursor.
complete() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    compopt_seen=""
    _nimbrelctl 2>"$scratch/stderr"
    [[ -s $scratch/stderr ]] && fail "completing [$*] wrote on the terminal: $(cat "$scratch/stderr")"
}

sorted() { printf '%s\n' "$@" | LC_ALL=C sort; }

# expect DESCRIPTION EXPECTED-REPLIES (one a line, "" for none) WORD...
expect() {
    local what=$1 expected=$2
    shift 2
    complete "$@"
    local got want
    got=$( ((${#COMPREPLY[@]})) && sorted "${COMPREPLY[@]}")
    want=$([[ -n $expected ]] && printf '%s\n' "$expected" | LC_ALL=C sort)
    [[ $got == "$want" ]] || fail "$what: [$*] gave [${got//$'\n'/ }], expected [${want//$'\n'/ }]"
}

q() { printf '%q' "$1"; }
lines() { printf '%s\n' "$@"; }
default_entries=$(lines "$(q 'Office Line')" "$(q 'Dial $(touch PWNED) now')" Home)
PATH="$scratch/bin:$PATH"

expect "commands on an empty line" \
    "$(lines line connect disconnect status password packet send listen eval)" nimbrelctl ""
expect "a command by its start" "status" nimbrelctl st
expect "options before the command" \
    "$(lines --help --version --phonebook --mailbox --secret-file)" nimbrelctl --
expect "line's subcommands" "$(lines list dial hangup)" nimbrelctl line ""
expect "password's subcommands" "$(lines encipher decipher)" nimbrelctl password ""
expect "packet's subcommands" "$(lines encode decode)" nimbrelctl packet ""
expect "status's options" "$(lines --json --timeout --mailbox --secret-file --help)" nimbrelctl status --
expect "connect's options by their start" "--timeout" nimbrelctl connect --ti
expect "line dial's options" "$(lines --password-stdin --password-file --phonebook --help)" \
    nimbrelctl line dial --
expect "entries of the default phone book" "$default_entries" nimbrelctl line dial ""
expect "an entry by its start" "$(q 'Office Line')" nimbrelctl line hangup Off
expect "an entry by its start, typed with a backslash" "$(q 'Office Line')" \
    nimbrelctl line dial 'Office\ L'
expect "entries of --phonebook FILE" "$(q 'Cottage Link')" \
    nimbrelctl line dial --phonebook "$(q "$other")" ""
expect "entries of --phonebook=FILE before the command" "$(q 'Cottage Link')" \
    nimbrelctl --phonebook = "$(q "$other")" line hangup ""
expect "entries of a quoted --phonebook" "$(q 'Cottage Link')" \
    nimbrelctl line dial --phonebook "'$other'" C
expect "nothing after the entry (the user name)" "" nimbrelctl line dial Home ""
expect "entries after an option and its value" "$default_entries" \
    nimbrelctl line dial --password-file pw.txt ""
expect "no entries from a missing phone book" "" \
    nimbrelctl line dial --phonebook "$scratch/missing.pbk" ""
expect "nothing for eval" "" nimbrelctl eval ""
expect "nothing for a password's text" "" nimbrelctl password encipher ""

# Values: a number or name gets nothing, and never the files of the folder.
expect "no files after --timeout" "" nimbrelctl connect --timeout ""
expect "no files after --count" "" nimbrelctl listen --count p
[[ $compopt_seen != *filenames* ]] || fail "--count's value was completed as a file name"
expect "files after --password-file" "$(lines pw.txt pwd-old.txt "pw *")" nimbrelctl line dial --password-file pw
[[ $compopt_seen == *"-o filenames"* ]] || fail "file names were offered without -o filenames"
expect "files after --secret-file=" "$(lines pw.txt pwd-old.txt "pw *")" nimbrelctl status --secret-file = pw
expect "files after --phonebook, quoted by readline" "other book.pbk" nimbrelctl line list --phonebook oth

# The nimbrelctl typed as a path is the one asked, also when none is in PATH.
PATH=/usr/bin:/bin expect "entries through a nimbrelctl given as a path" "$default_entries" \
    "$scratch/bin/nimbrelctl" line dial ""

# Every entry offered reads back, through the shell's own parsing, as its exact name,
# and reading it runs nothing.
complete nimbrelctl line dial ""
names=("Office Line" 'Dial $(touch PWNED) now' Home)
for ((i = 0; i < ${#names[@]}; i++)); do
    found=0
    for reply in "${COMPREPLY[@]}"; do
        eval "set -- $reply"
        [[ $# -eq 1 && $1 == "${names[i]}" ]] && found=1
    done
    ((found)) || fail "no reply reads back as the entry [${names[i]}]: [${COMPREPLY[*]}]"
done
[[ ! -e PWNED ]] || fail "an entry's name was run as a command"

# Nothing typed on the line is run while completing.
expect "a phone book named by a command substitution" "" \
    nimbrelctl line dial --phonebook '$(touch PWNED2)' ""
expect "a nimbrelctl named by a command substitution" "" '$(touch PWNED3)/nimbrelctl' line dial ""
[[ ! -e PWNED2 && ! -e PWNED3 ]] || fail "a word typed on the line was run while completing"

# Registered for the command name.
[[ $(builtin complete -p nimbrelctl) == "complete -F _nimbrelctl nimbrelctl" ]] ||
    fail "not registered: $(builtin complete -p nimbrelctl 2>&1)"

if ((failures)); then
    echo "$failures completion case(s) failed" >&2
    exit 1
fi
echo "completion cases pass"
