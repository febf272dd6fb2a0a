#!/usr/bin/env python3
"""The manual pages, the shell completion and the desktop's entries as a user meets them:
every page renders without a warning from man, zefo-cli's page shows each synopsis "help
COMMAND" prints, completing in bash offers commands, their words and files, and the menu
entry and the software centre's entry pass their validators."""
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv[1]
CLI = sys.argv[2]
SOURCE = sys.argv[3]
del sys.argv[1:4]
PAGES = ["zefo.1", "zefo-cli.1", "zefod.8", "zefod.conf.5"]


def complete(line):
    """What bash's completion of the script offers for the words of line (the last one being
    completed, empty after a trailing space)."""
    words = line.split(" ")
    script = os.path.join(BUILD, "completions", "zefo-cli")
    program = ('source %s\nCOMP_WORDS=(%s)\nCOMP_CWORD=%d\n_zefo_cli\nprintf "%%s\\n" "${COMPREPLY[@]}"\n'
               % (script, " ".join("'%s'" % w for w in words), len(words) - 1))
    out = subprocess.run(["bash", "-c", program], capture_output=True, text=True, check=True).stdout
    return [w for w in out.splitlines() if w]


def zsh_complete(*words):
    """What the zsh script hands to zsh's completion functions (stand-ins that print what
    they are given) for the words, the last one being completed."""
    script = os.path.join(BUILD, "completions", "_zefo-cli")
    stubs = ('compadd() { local i=${@[(i)--]}; print -r -- "add ${@[i+1,-1]}" }; _files() { print files }; '
             '_describe() { local d=(${(P)4}); print -r -- "commands ${d%%:*}" }; ')
    program = stubs + "words=(zefo-cli %s); CURRENT=%d; source %s" % (
        " ".join("'%s'" % w for w in words), len(words) + 1, script)
    out = subprocess.run(["zsh", "-fc", program], capture_output=True, text=True, check=True).stdout
    return out.split()


class DocsTest(unittest.TestCase):
    def test_every_page_renders_without_warnings(self):
        for page in PAGES:
            path = os.path.join(BUILD, "man", page)
            p = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True,
                               env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MANPAGER="cat", PAGER="cat"))
            self.assertEqual(p.returncode, 0, page)
            self.assertEqual(p.stderr, "", page)
            self.assertIn("NAME", p.stdout, page)

    def test_the_cli_page_has_each_synopsis_help_prints(self):
        page = subprocess.run(["man", "-l", os.path.join(BUILD, "man", "zefo-cli.1")], capture_output=True, text=True,
                              env=dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8", MANPAGER="cat")).stdout
        page_lines = [" ".join(l.split()) for l in page.splitlines()]
        for command in ("scan", "schedule", "quarantine", "history", "reg"):
            text = subprocess.run([CLI, "help", command], capture_output=True, text=True, check=True).stdout
            forms = [" ".join(l.replace("usage:", "").split()) for l in text.split("\n\n")[0].splitlines()]
            for form in forms:
                self.assertIn(form, page_lines, command)

    def test_zsh_completes_commands_words_and_files(self):
        self.assertIn("scan", zsh_complete(""))
        self.assertIn("--machine-paths", zsh_complete(""))
        got = zsh_complete("scan", "")
        self.assertIn("--no-cache", got)
        self.assertIn("files", got)
        self.assertNotIn("files", zsh_complete("drives", ""))
        self.assertIn("restore", zsh_complete("--machine-paths", "quarantine", ""))

    def test_the_menu_entry_and_the_software_centre_entry_validate(self):
        ui = os.path.join(SOURCE, "src", "ui")
        p = subprocess.run(["appstreamcli", "validate", "--no-net",
                            os.path.join(ui, "org.zefo.AntivirusPlus.metainfo.xml")], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        p = subprocess.run(["desktop-file-validate", os.path.join(ui, "zefo.desktop")], capture_output=True, text=True)
        self.assertEqual((p.returncode, p.stdout + p.stderr), (0, ""))

    def test_bash_completes_commands_words_and_files(self):
        self.assertEqual(complete("zefo-cli sc"), ["scan", "schedule"])
        self.assertIn("--no-cache", complete("zefo-cli scan --no-"))
        self.assertEqual(complete("zefo-cli --machine-paths quarantine re"), ["restore"])
        self.assertEqual(complete("zefo-cli help hi"), ["history"])
        with tempfile.TemporaryDirectory() as d:
            open(os.path.join(d, "report.txt"), "w").close()
            self.assertEqual(complete("zefo-cli scan " + os.path.join(d, "rep")), [os.path.join(d, "report.txt")])
            # A command that takes no files offers none.
            self.assertEqual(complete("zefo-cli drives " + os.path.join(d, "rep")), [])


if __name__ == "__main__":
    unittest.main()
