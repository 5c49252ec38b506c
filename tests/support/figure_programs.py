"""The project's programs as processes of a Python end-to-end test, on the test's X display: the
figure window found by its class and seen through its pixels and the motor state it publishes,
and the bridge with the port it listens on.
"""

import re
import subprocess
import time

WAIT = 30  # seconds: generous, for a loaded machine and the sanitizer build
WINDOW_CLASS = "TFormKZMV507"


def wait_for(condition, what, seconds=WAIT):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.02)


def shown_figure_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", WINDOW_CLASS],
                           capture_output=True, text=True)
    return found.stdout.split()


class Screen:
    """The figure window's pixels, through ImageMagick's import, as raw RGB bytes."""

    def __init__(self):
        self.window = shown_figure_windows()[0]

    @classmethod
    def when_shown(cls):
        """The figure window once it is shown."""
        return wait_for(lambda: cls() if shown_figure_windows() else None, "the shown figure window")

    def shot(self):
        return subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"],
                              capture_output=True, check=True).stdout

    def settled_shot(self):
        """A picture that stays the same over half a second: what was sent has been drawn (two
        shots taken at once may both come before the window's next frame)."""
        last = [self.shot()]

        def settled():
            time.sleep(0.25)
            shot = self.shot()
            same = shot == last[0]
            last[0] = shot
            return shot if same else None

        wait_for(settled, "the picture to settle")
        return wait_for(settled, "the picture to settle")

    def settings(self):
        """The last setting the window received for each motor, from the state it publishes."""
        shown = subprocess.run(["xprop", "-id", self.window, "-notype", "_KZMV507_MOTOR_STATE"],
                               capture_output=True, text=True).stdout
        if "=" not in shown:
            return []
        return [int(value) for value in shown.split("=", 1)[1].split(",")][:26]

    def class_names(self):
        """The window's WM_CLASS: its instance and class names."""
        shown = subprocess.run(["xprop", "-id", self.window, "WM_CLASS"], capture_output=True, text=True).stdout
        return re.findall(r'"([^"]*)"', shown)

    def caption(self):
        return subprocess.run(["xdotool", "getwindowname", self.window], capture_output=True,
                              text=True).stdout.strip()

    @staticmethod
    def differences(a, b):
        return sum(1 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3])


def start_bridge(program):
    """Starts the bridge on a free port of 127.0.0.1; returns the process and the port."""
    bridge = subprocess.Popen([program, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    announced = bridge.stdout.readline()
    port = re.search(r"listening on 127\.0\.0\.1:(\d+) ", announced)
    if not port:
        stop(bridge)
        raise AssertionError(f"the bridge did not say where it listens: {announced!r}")
    return bridge, int(port.group(1))


def stop(*processes):
    """Ends each process (terminate, then kill) and closes its pipes."""
    for process in processes:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        for stream in (process.stdout, process.stderr, process.stdin):
            if stream:
                stream.close()
