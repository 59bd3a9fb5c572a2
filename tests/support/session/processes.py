"""What a session owns and how it ends it: the processes it starts (each in
a process group of its own, so that whatever they start goes with them),
the programs handed to it, the orphans it inherits as a child sub-reaper,
and the signals that end it early."""

import contextlib
import ctypes
import os
import shutil
import signal
import subprocess
import time


class Timeout(AssertionError):
    pass


class Missing(Exception):
    """Tools the session needs are not installed, or (reason) something the
    test asks of the session cannot be had on this machine."""

    def __init__(self, tools, reason=None):
        super().__init__(" ".join(tools))
        self.tools = tools
        self.reason = reason or f"{' '.join(tools)} {'is' if len(tools) == 1 else 'are'} not installed"


class StartError(RuntimeError):
    pass


def wait_for(what, probe, timeout=10.0, interval=0.02):
    """Polls probe() until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def gone(pid):
    """True once pid has exited; a zombie (exited, not yet reaped) counts as gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return True


def missing_tools(*tools):
    """Commands (or absolute paths) among tools that are not there."""
    return [tool for tool in tools
            if not (os.access(tool, os.X_OK) if os.path.isabs(tool) else shutil.which(tool))]


# -- signals ------------------------------------------------------------------

class _Signals:
    """SIGTERM, SIGINT and SIGHUP end the program with 128 + the signal
    number, through the sessions' clean-up. Only the first one raises: a
    signal often comes twice (timeout(1) and a terminal signal the process
    and then its whole group), and a second SystemExit raised while the
    first is ending the session would cut its clean-up short."""

    NAMES = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)

    def __init__(self):
        self.holding = False
        self.pending = None

    def install(self):
        for sig in self.NAMES:
            signal.signal(sig, self._arrived)

    def _arrived(self, signum, _frame):
        if self.holding:
            self.pending = self.pending or signum
            return
        self.holding = True
        raise SystemExit(128 + signum)

    def hold(self):
        """From now on a signal is noted, not raised (while a session ends);
        returns what release() needs."""
        was, self.holding = self.holding, True
        return was

    def release(self, was):
        """Back to how it was before hold(); the signal noted meanwhile, if
        it is now for the caller to raise."""
        self.holding = was
        if was:
            return None
        signum, self.pending = self.pending, None
        return signum


SIGNALS = _Signals()


@contextlib.contextmanager
def _recording():
    """A signal arriving while a process is started and recorded waits
    until it is recorded, so that the clean-up it triggers knows of it."""
    held = SIGNALS.hold()
    try:
        yield
    finally:
        signum = SIGNALS.release(held)
    if signum:
        raise SystemExit(128 + signum)


def become_subreaper():
    # What the processes of a session leave when their parent exits (the
    # bus starts the accessibility bus through a short-lived helper) comes
    # to us, not to init, and is reaped with its process group.
    ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER


# -- owned processes ----------------------------------------------------------

class Processes:
    """The processes of one session. The session's own (server, manager,
    compositor, bus) and the programs it starts each lead a process group:
    ending one ends that group, orphans included, and reaps only in it. A
    program the caller started and handed over (adopt) is ended and waited
    for alone: it may share the caller's group."""

    def __init__(self):
        self._groups = []    # the session's own, the last ended first
        self._programs = []  # (process, leads a group of its own)

    def spawn(self, argv, log_path, env, **kwargs):
        with open(log_path, "ab") as out, _recording():
            process = subprocess.Popen(argv, env=env, start_new_session=True, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=subprocess.STDOUT, **kwargs)
            self._groups.append(process)
        return process

    def start(self, argv, **kwargs):
        with _recording():
            process = subprocess.Popen(argv, process_group=0, **kwargs)
            self._programs.append((process, True))
        return process

    def adopt(self, process):
        self._programs.append((process, False))
        return process

    def end_all(self):
        for process, group in reversed(self._programs):
            if group:
                _end_group(process)
            else:
                _end(process)
        for process in reversed(self._groups):
            _end_group(process)
        self._programs, self._groups = [], []


def _end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def _reap_group(leader):
    """Reaps the exited children in leader's process group: the leader
    through its Popen (which keeps its status), the orphans we inherited
    from the group directly. Children in other groups are the caller's."""
    while True:
        try:
            found = os.waitid(os.P_PGID, leader.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        except ChildProcessError:
            return
        if found is None:
            return
        if found.si_pid == leader.pid:
            leader.poll()
        else:
            with contextlib.suppress(ChildProcessError):
                os.waitpid(found.si_pid, 0)


def _end_group(leader):
    """Ends leader's whole process group, orphans included, and reaps it."""
    for sig, grace in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
        try:
            os.killpg(leader.pid, sig)
        except ProcessLookupError:
            break

        def ended():
            leader.poll()
            _reap_group(leader)
            try:
                os.killpg(leader.pid, 0)
            except ProcessLookupError:
                return True
            return False

        try:
            wait_for("a process group to end", ended, grace, 0.01)
            break
        except Timeout:
            continue
    leader.poll()
