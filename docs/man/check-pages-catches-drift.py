#!/usr/bin/env python3
"""The page checker must fail, naming the place, on each way a page drifts from --help.

Each case edits a copy of one page (the sources are never touched), runs
check-pages-against-help.py against the built programs and expects exit status 1 and
the given words in its report. An unedited copy must pass, so a failure here is the
edit's, not the pages'.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check-pages-against-help.py")


def drop_line(pattern):
    return lambda text: re.sub(pattern, "", text, count=1, flags=re.M)


def replace(old, new):
    def edit(text):
        if old not in text:
            raise AssertionError(f"the page no longer holds {old!r}; update this case")
        return text.replace(old, new, 1)
    return edit


# (page, what the edit does, edit, words the report must hold)
CASES = [
    ("nimbrel.1.scd", "an option of --help left out of OPTIONS",
     drop_line(r"^\*--log-dir\* _DIR_\n"),
     ["nimbrel.1.scd", "`nimbrel --help` lists --log-dir", "OPTIONS"]),
    ("nimbrel.1.scd", "an option OPTIONS documents that the program does not take",
     replace("*--version*\n", "*--version*\n\tx\n\n*--frobnicate*\n"),
     ["nimbrel.1.scd:", "OPTIONS documents --frobnicate", "does not list it"]),
    ("nimbrel.1.scd", "an environment variable of --help missing",
     replace("*NIMBREL_BUS*\n", "*BUS*\n"),
     ["names the variable NIMBREL_BUS", "ENVIRONMENT"]),
    ("nimbrel.1.scd", "a settings key of --help missing",
     replace("*Scope*\n", "*Range*\n"),
     ["[Bus] Scope", "SETTINGS"]),
    ("nimbrelctl.1.scd", "a command option missing from its definition",
     replace("*status* [*--json*] ", "*status* "),
     ["`nimbrelctl status --help` lists --json", "status in the section COMMANDS"]),
    ("nimbrelctl.1.scd", "an option shown for a command that does not take it",
     replace("*line hangup* _ENTRY_ [*--phonebook* _FILE_]",
             "*line hangup* _ENTRY_ [*--phonebook* _FILE_] [*--timeout* _SECONDS_]"),
     ["nimbrelctl.1.scd:", "COMMANDS shows --timeout for line", "`nimbrelctl line --help`"]),
    ("nimbrelctl.1.scd", "a command missing",
     drop_line(r"^\*eval\* .*\n"),
     ["`nimbrelctl --help` lists the command eval"]),
    ("nimbrelctl.1.scd", "a command the program does not have",
     replace("*eval* _EXPRESSION_...", "*eval* _EXPRESSION_...\n\tx\n\n*redial*"),
     ["COMMANDS documents the command redial", "`nimbrelctl --help` does not list it"]),
    ("nimbrelctl.1.scd", "a subcommand missing",
     drop_line(r"^\*packet decode\* .*\n"),
     ["`nimbrelctl packet --help` lists the subcommand packet decode"]),
    ("nimbrelctl.1.scd", "a subcommand the program does not have",
     replace("\n*line hangup* _ENTRY_", "\n*line redial* _ENTRY_"),
     ["COMMANDS documents line redial", "`nimbrelctl line --help` does not list it"]),
    ("nimbrelctl.1.scd", "an option missing from OPTIONS",
     drop_line(r"^\*--count\* _N_\n"),
     ["the help of nimbrelctl lists --count", "OPTIONS"]),
    ("nimbrelctl.1.scd", "an environment variable of a command's help missing",
     replace("\n*NIMBREL_BUS_SECRET_FILE*\n", "\n*SECRET_FILE*\n"),
     ["`nimbrelctl connect --help` names the variable NIMBREL_BUS_SECRET_FILE"]),
]


def run_checker(pages, programs):
    return subprocess.run([sys.executable, CHECKER, "--pages", pages, *programs],
                          capture_output=True, text=True, timeout=120)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nimbrel")
    parser.add_argument("--nimbrelctl", required=True)
    args = parser.parse_args()
    programs = ["--nimbrelctl", args.nimbrelctl]
    if args.nimbrel:
        programs += ["--nimbrel", args.nimbrel]

    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        baseline = run_checker(HERE, programs)
        if baseline.returncode != 0:
            print("the unedited pages do not pass, so the cases below prove nothing:\n"
                  + baseline.stderr, file=sys.stderr)
            return 1
        for page, what, edit, expected in CASES:
            if page == "nimbrel.1.scd" and not args.nimbrel:
                continue
            folder = os.path.join(scratch, str(len(failures)) + page)
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(HERE, folder, ignore=shutil.ignore_patterns("*.py", "*.txt", "*.cmake"))
            with open(os.path.join(folder, page), encoding="utf-8") as source:
                text = source.read()
            try:
                edited = edit(text)
            except AssertionError as error:
                failures.append(f"{what}: {error}")
                continue
            with open(os.path.join(folder, page), "w", encoding="utf-8") as target:
                target.write(edited)
            result = run_checker(folder, programs)
            missing = [words for words in expected if words not in result.stderr]
            if result.returncode != 1 or missing:
                failures.append(f"{what} ({page}): expected exit 1 and {missing or expected}, "
                                f"got exit {result.returncode} and:\n{result.stderr}")
            shutil.rmtree(folder)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
