#!/usr/bin/env python3
"""Checks that the manual pages and the programs' --help agree, both ways.

What --help prints is what the programs take; the pages are written by hand, so they
drift when an option or command is added, renamed or dropped. This reads the scdoc
sources (no scdoc needed) and the built programs' help, and names every mismatch:
which option or command, which help text prints it and which page section lacks it,
or which page line documents something no help prints.

Page conventions it relies on: a definition is a line that starts with "*" in the
sections OPTIONS and COMMANDS; a nimbrelctl command's definition starts with its
words in one bold span ("*line dial* _ENTRY_ ..."), followed by its options.

Exit status: 0 when they agree, 1 with the list of mismatches, 2 when it cannot run.
"""

import argparse
import os
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z0-9-]*")
ENVIRONMENT_VARIABLE = re.compile(r"\bNIMBREL_[A-Z_]*[A-Z]\b")
SETTINGS_KEY = re.compile(r"\[([A-Z][A-Za-z]*)\]\s+([A-Z][A-Za-z]*)")
# A line of a help's option list: "  --name ..." or "  -h, --help ...".
OPTION_LINE = re.compile(r"^\s+(?:-[A-Za-z],\s*)?--")
SUBCOMMAND = re.compile(r"^[a-z][a-z-]*$")
HELP_TIMEOUT_SECONDS = 20
# No page or help of this program comes near it; a larger file is not a page.
MAX_PAGE_BYTES = 1 << 20


class Page:
    """An scdoc source split into its "# SECTION"s, each a list of (line number, text)."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as source:
            data = source.read(MAX_PAGE_BYTES + 1)
        if len(data) > MAX_PAGE_BYTES:
            raise ValueError(f"{path}: larger than {MAX_PAGE_BYTES} bytes")
        self.sections = {}
        current = None
        for number, line in enumerate(data.decode("utf-8").splitlines(), start=1):
            if line.startswith("# "):
                current = line[2:].strip()
                self.sections.setdefault(current, [])
            elif current is not None:
                self.sections[current].append((number, line))

    def definitions(self, section):
        return [(n, line) for n, line in self.sections.get(section, []) if line.startswith("*")]

    def options_defined(self, section):
        """Each --option of a section's definition lines, with the first line defining it."""
        found = {}
        for number, line in self.definitions(section):
            for option in OPTION.findall(line):
                found.setdefault(option, number)
        return found

    def section_text(self, section):
        return "\n".join(line for _, line in self.sections.get(section, []))

    def settings_keys(self):
        """(section, key) pairs of the SETTINGS section: a "*[Section]*" in its prose
        names the section of the definitions that follow."""
        keys = set()
        settings_section = None
        for _, line in self.sections.get("SETTINGS", []):
            if not line.startswith("*"):
                named = re.findall(r"\*\[([A-Za-z]+)\]\*", line)
                if named:
                    settings_section = named[-1]
                continue
            for key in re.findall(r"\*([A-Z][A-Za-z]*)\*", line):
                keys.add((settings_section, key))
        return keys

    def where(self, number=None):
        return f"{self.path}:{number}" if number else self.path


def run_help(program, *words):
    """The help text `program words... --help` prints; it must exit 0."""
    command = [program, *words, "--help"]
    try:
        result = subprocess.run(command, capture_output=True, text=True,
                                timeout=HELP_TIMEOUT_SECONDS, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise RuntimeError(f"`{' '.join(command)}` did not end within {HELP_TIMEOUT_SECONDS} s")
    if result.returncode != 0:
        raise RuntimeError(f"`{' '.join(command)}` exited {result.returncode}: {result.stderr}")
    return result.stdout


def usage_block(text):
    """The help's usage lines: the line that starts with "usage:" and the indented
    lines right after it (the prose that follows is not indented, or after a blank)."""
    lines, inside = [], False
    for line in text.splitlines():
        if line.lower().startswith("usage:"):
            inside = True
        elif not line.strip() or not line[0].isspace():
            inside = False
        if inside:
            lines.append(line)
    return lines


def usage_options(text):
    found = set()
    for line in usage_block(text):
        found.update(OPTION.findall(line))
    return found


def option_list_options(text):
    found = set()
    for line in text.splitlines():
        if OPTION_LINE.match(line):
            # Only the option column, not the description beside it.
            column = re.split(r"\s{2,}", line.strip(), maxsplit=1)[0]
            found.update(OPTION.findall(column))
    return found


def synopses(text):
    """{command: [synopsis text]} of a nimbrelctl help's usage lines; a line that
    continues a synopsis ("   [--phonebook FILE]") belongs to the one before it."""
    found = {}
    last = None
    for line in usage_block(text):
        match = re.match(r"^(?:usage:)?\s*nimbrelctl\s+(\S+)(.*)$", line)
        if match:
            last = match.group(1)
            found.setdefault(last, []).append(match.group(2))
        elif last and line.strip().startswith("["):
            found[last][-1] += " " + line.strip()
    return found


def subcommand_of(rest):
    words = rest.split()
    if words and SUBCOMMAND.match(words[0]):
        return words[0]
    return None


class Report:
    def __init__(self):
        self.problems = []

    def add(self, text):
        self.problems.append(text)


def compare_options(offered, documented, report, undocumented, unoffered):
    """Both ways: each option the help offers is documented (else undocumented(option)
    is reported), each documented one is offered (else unoffered(option, line))."""
    for option in sorted(offered - documented.keys()):
        report.add(undocumented(option))
    for option, line in sorted(documented.items()):
        if option not in offered:
            report.add(unoffered(option, line))


def check_options_section(offered, source, page, report):
    """The page's OPTIONS section defines exactly the options the help offers."""
    compare_options(
        offered, page.options_defined("OPTIONS"), report,
        lambda option: f"{page.where()}: {source} lists {option}, "
                       f"but the section OPTIONS has no definition line for it",
        lambda option, line: f"{page.where(line)}: OPTIONS documents {option}, "
                             f"but {source} does not list it")


def check_nimbrel(program, page, report):
    text = run_help(program)
    offered = usage_options(text) | option_list_options(text)
    check_options_section(offered, "`nimbrel --help`", page, report)
    check_environment(text, "nimbrel --help", page, report)
    check_settings_keys(text, "nimbrel --help", page, report)


def check_environment(text, source, page, report):
    documented = set(ENVIRONMENT_VARIABLE.findall(
        "\n".join(line for _, line in page.definitions("ENVIRONMENT"))))
    for variable in sorted(set(ENVIRONMENT_VARIABLE.findall(text)) - documented):
        report.add(f"{page.where()}: `{source}` names the variable {variable}, "
                   f"but the section ENVIRONMENT has no definition line for it")


def check_settings_keys(text, source, page, report):
    documented = page.settings_keys()
    for section, key in sorted(set(SETTINGS_KEY.findall(text)) - documented):
        report.add(f"{page.where()}: `{source}` names the setting [{section}] {key}, "
                   f"but the section SETTINGS does not define {key} after *[{section}]*")


def command_definitions(page):
    """{command: {subcommand or None: [(line number, line)]}} of the COMMANDS section."""
    found = {}
    for number, line in page.definitions("COMMANDS"):
        match = re.match(r"^\*([a-z][a-z -]*)\*", line)
        if not match:
            continue
        words = match.group(1).split()
        sub = words[1] if len(words) > 1 else None
        found.setdefault(words[0], {}).setdefault(sub, []).append((number, line))
    return found


def check_nimbrelctl(program, page, report):
    top = run_help(program)
    commands = set()
    for line in top.splitlines():
        match = re.match(r"^\s+nimbrelctl\s+([a-z][a-z-]*)", line)
        if match:
            commands.add(match.group(1))
    if not commands:
        raise RuntimeError("`nimbrelctl --help` lists no command; has its format changed?")

    defined = command_definitions(page)
    for command in sorted(commands - defined.keys()):
        report.add(f"{page.where()}: `nimbrelctl --help` lists the command {command}, "
                   f"but the section COMMANDS has no definition line *{command}...*")
    for command in sorted(defined.keys() - commands):
        line = next(iter(defined[command].values()))[0][0]
        report.add(f"{page.where(line)}: COMMANDS documents the command {command}, "
                   f"but `nimbrelctl --help` does not list it")

    every_option = usage_options(top) | option_list_options(top)
    for command in sorted(commands & defined.keys()):
        text = run_help(program, command)
        source = f"nimbrelctl {command} --help"
        own = synopses(text).get(command, [])
        offered_subs = {sub for rest in own if (sub := subcommand_of(rest))}
        page_subs = {sub for sub in defined[command] if sub}
        for sub in sorted(offered_subs - page_subs):
            report.add(f"{page.where()}: `{source}` lists the subcommand {command} {sub}, "
                       f"but the section COMMANDS has no definition line *{command} {sub}*")
        for sub in sorted(page_subs - offered_subs):
            line = defined[command][sub][0][0]
            report.add(f"{page.where(line)}: COMMANDS documents {command} {sub}, "
                       f"but `{source}` does not list it")

        offered = set()
        for rest in own:
            offered.update(OPTION.findall(rest))
        offered |= option_list_options(text)
        offered.discard("--help")
        every_option |= offered
        documented = {}
        for lines in defined[command].values():
            for number, line in lines:
                for option in OPTION.findall(line):
                    documented.setdefault(option, number)
        compare_options(
            offered, documented, report,
            lambda option: f"{page.where()}: `{source}` lists {option}, but no definition "
                           f"line of {command} in the section COMMANDS shows it",
            lambda option, line: f"{page.where(line)}: COMMANDS shows {option} for "
                                 f"{command}, but `{source}` does not list it")
        check_environment(text, source, page, report)

    check_options_section(every_option, "the help of nimbrelctl", page, report)
    check_environment(top, "nimbrelctl --help", page, report)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pages", required=True, help="the folder of the .scd sources")
    parser.add_argument("--nimbrel", help="the built nimbrel (its page is skipped without it)")
    parser.add_argument("--nimbrelctl", required=True, help="the built nimbrelctl")
    args = parser.parse_args()

    report = Report()
    try:
        if args.nimbrel:
            check_nimbrel(args.nimbrel, Page(os.path.join(args.pages, "nimbrel.1.scd")), report)
        check_nimbrelctl(args.nimbrelctl, Page(os.path.join(args.pages, "nimbrelctl.1.scd")),
                         report)
    except (OSError, ValueError, RuntimeError, UnicodeDecodeError) as error:
        print(f"cannot check the manual pages: {error}", file=sys.stderr)
        return 2
    for problem in report.problems:
        print(problem, file=sys.stderr)
    if report.problems:
        print(f"{len(report.problems)} mismatch(es) between the manual pages and --help",
              file=sys.stderr)
        return 1
    print("the manual pages and --help agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
