#!/usr/bin/env python3
"""A stop signal in the first moments of a start, without a display (the program started with
--offscreen; no DISPLAY, WAYLAND_DISPLAY or platform in its environment). SIGTERM, SIGINT and
SIGHUP each end the staged program in order, exit code 0, never by the signal's default action:

  takes      as soon as the program takes the stop signals (before that the system's loader is
             still linking its libraries, and no program can hold a handler yet)
  platform   while the window system starts (its platform plug-in is loaded)
  +200 ms    200 ms after the program took them
  opening    once the log says the program starts opening its project

A signal that comes before anything is opened ends the start at once: the log says so, and no
project, run marker or recording is made. One that comes once the project opens is acted on when
the main window is up: the project is saved and the run marker removed, as at any orderly stop.
The general log says which, after the line that the signal was received.

Usage: start_signals.py <stage dir>"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

stage = sys.argv[1]
program = os.path.realpath(os.path.join(stage, "Bathovista"))
failures = []


def fail(case, text, trace):
    failures.append(f"{case}: {text}")
    print(f"FAIL: {case}: {text}\n--- trace\n{trace}")


def exe_is_program(pid):
    try:
        return os.path.realpath(f"/proc/{pid}/exe") == program
    except OSError:
        return False


def takes(pid, signum):
    """True once the program (not the forked launcher before its exec) catches signum."""
    if not exe_is_program(pid):
        return False
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signum - 1)))
    except OSError:
        pass
    return False


def platform_loaded(pid):
    if not exe_is_program(pid):
        return False
    try:
        with open(f"/proc/{pid}/maps") as maps:
            return "/libqoffscreen.so" in maps.read()
    except OSError:
        return False


def read(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read()
    except OSError:
        return ""


moments = ["takes", "platform", "+200 ms", "opening"]
signals = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
print(f"{'signal':8} {'moment':9} {'code':>4}  the start")
for signum in signals:
    name = signal.Signals(signum).name
    for moment in moments:
        case = f"{name} {moment}"
        root = tempfile.mkdtemp()
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR")}
        env.update(HOME=f"{root}/home", XDG_CONFIG_HOME=f"{root}/home/.config", BATHOVISTA_DATA=f"{root}/data")
        os.makedirs(env["HOME"])
        data = env["BATHOVISTA_DATA"]
        trace_path = f"{data}/Tracing/Trace_General.txt"
        demo = f"{env['HOME']}/Documents/Bathovista/Demo"
        with open(f"{root}/out", "w") as out:
            started = time.monotonic()
            process = subprocess.Popen([program, "--offscreen", "--demo", "--start-simulator", "--record", "600"],
                                       stdout=out, stderr=subprocess.STDOUT, env=env)
        pid = process.pid
        reached = True
        deadline = time.monotonic() + 60
        if moment in ("takes", "+200 ms"):
            while not takes(pid, signum) and process.poll() is None and time.monotonic() < deadline:
                os.sched_yield()
            if moment == "+200 ms":
                time.sleep(0.2)
        elif moment == "platform":
            while not platform_loaded(pid) and process.poll() is None and time.monotonic() < deadline:
                os.sched_yield()
        else:
            while "[Survey] Starting Tervaloquine Bathovista [" not in read(trace_path) \
                    and process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.002)
        if process.poll() is not None or time.monotonic() >= deadline:
            reached = False
        os.kill(pid, signum)
        try:
            code = process.wait(60)
        except subprocess.TimeoutExpired:
            process.kill()
            code = process.wait()
            fail(case, "the program did not end within 60 s", read(trace_path))
            shutil.rmtree(root)
            continue
        trace = read(trace_path)
        if not reached:
            fail(case, f"the program ended ({code}) before the moment came", trace)
            shutil.rmtree(root)
            continue
        if code != 0:
            what = f"ended by {signal.Signals(-code).name}" if code < 0 else f"exit code {code}"
            fail(case, f"{what}, not 0; {len(trace.splitlines())} lines in the log; output: {read(root + '/out')[:300]}",
                 trace)
            shutil.rmtree(root)
            continue
        received = f"[Survey] {name} received: stopping recording, saving the project and ending the program."
        early = f"[Survey] {name} received before the program opened anything: nothing was recorded or changed; " \
                "the program ended."
        orderly = f"[Survey] {name} received: recording is stopped, the project saved and the program ended."
        lines = [line.split("|", 3)[3] for line in trace.splitlines()[1:] if line.count("|") >= 3]
        if lines.count(received) != 1:
            fail(case, "the log does not say once that the signal was received", trace)
        ended = [line for line in lines if line in (early, orderly)]
        if len(ended) != 1:
            fail(case, f"the log does not say once how the program ended: {ended}", trace)
        elif received in lines and lines.index(received) > lines.index(ended[0]):
            fail(case, "the log says how the program ended before the signal was received", trace)
        elif ended[0] == early:
            # Nothing was opened: the log holds the two lines and nothing else; no project, no
            # run marker, nothing recorded.
            if moment == "opening":
                fail(case, "the start says it opened nothing once the project was opening", trace)
            if lines != [received, early]:
                fail(case, f"the log holds more than the signal and the end: {lines}", trace)
            if os.path.exists(demo):
                fail(case, f"the demo project was made: {demo}", trace)
            if os.path.exists(f"{data}/Bathovista.running"):
                fail(case, "a run marker was made", trace)
            path = "ended at once, nothing opened"
        else:
            # Opened: the orderly stop saved the project and took the run marker away; nothing
            # was recorded (recording starts a second after the main window is up).
            if "ends at once" in trace:
                fail(case, "the orderly stop was cut short", trace)
            if not os.path.isfile(f"{demo}/demo.bvp"):
                fail(case, "the demo project is not there", trace)
            if os.path.exists(f"{data}/Bathovista.running"):
                fail(case, "the run marker was left", trace)
            if os.path.exists(f"{demo}/RawData") and os.listdir(f"{demo}/RawData"):
                fail(case, f"a recording was made: {os.listdir(demo + '/RawData')}", trace)
            path = "orderly stop once the main window was up"
        print(f"{name:8} {moment:9} {code:>4}  {path} ({(time.monotonic() - started):.1f} s)")
        shutil.rmtree(root)

if failures:
    print(f"{len(failures)} of {len(signals) * len(moments)} cases failed:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("stop signals at the start: ok")
