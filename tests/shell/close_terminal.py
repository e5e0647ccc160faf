#!/usr/bin/env python3
"""Runs a program in the foreground of an interactive bash on a pseudo-terminal, waits until a
line appears in a file plus some seconds, then closes the terminal: the kernel hangs it up and
the shell and the kernel send SIGHUP to the program's process group.

    close_terminal.py <pid file> <file to watch> <line> <seconds after it> <program> [args...]

The pid of the program is written to <pid file>. Exit code 0 once the terminal is closed."""
import os
import pty
import select
import shlex
import sys
import time

pid_file, watched, line, after = sys.argv[1:5]
program = sys.argv[5:]

child, master = pty.fork()
if child == 0:
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])

command = "sh -c 'echo $$ > %s; exec \"$@\"' sh %s\n" % (
    shlex.quote(pid_file), " ".join(shlex.quote(a) for a in program))


def drain(seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([master], [], [], min(left, 0.1))
        if ready:
            try:
                os.read(master, 4096)
            except OSError:
                return


def seen():
    try:
        with open(watched, "rb") as f:
            return line.encode() in f.read()
    except OSError:
        return False


# The command is typed once the shell shows its prompt (it then runs it as a foreground job).
deadline = time.monotonic() + 120
prompt = b""
while not prompt.rstrip().endswith((b"$", b"#")):
    if time.monotonic() > deadline:
        print("no prompt from the shell")
        sys.exit(1)
    ready, _, _ = select.select([master], [], [], 0.1)
    if ready:
        prompt += os.read(master, 4096)
os.write(master, command.encode())
while not seen():
    if time.monotonic() > deadline:
        print("the line did not appear: " + line)
        sys.exit(1)
    drain(0.1)
drain(float(after))
os.close(master)
os.waitpid(child, 0)
sys.exit(0)
