"""Pose the KZMV507 figure from Python through kzmv507-bridge; the standard library only.

    from kzmv507 import Figure

    with Figure() as figure:              # 127.0.0.1:15507, or $KZMV507_BRIDGE ("HOST:PORT")
        figure.send(2, 191)               # motor 2 to setting 191
        figure.pose({1: 40, 0: 60})       # several motors in one line
        figure.play("motions/wave.motion")  # a motion file, in real time; returns when played

Each call sends one line to the bridge and waits for its reply: "ok N" returns N, the number
of commands sent; "error: ..." raises BridgeError with the bridge's words. The bridge checks
the numbers and the motion; this module only writes the lines.
"""

import os
import re
import socket

__all__ = ["Figure", "BridgeError", "DEFAULT_HOST", "DEFAULT_PORT"]

DEFAULT_HOST = "127.0.0.1"
DEFAULT_PORT = 15507
ADDRESS_VARIABLE = "KZMV507_BRIDGE"


class BridgeError(Exception):
    """The bridge answered a line with "error: ..."; the message is the bridge's."""


def _default_address():
    text = os.environ.get(ADDRESS_VARIABLE, "")
    if not text:
        return DEFAULT_HOST, DEFAULT_PORT
    host, _, port = text.rpartition(":")
    if not host or not port.isdigit():
        raise ValueError(f"{ADDRESS_VARIABLE} wants HOST:PORT, not {text!r}")
    return host.strip("[]"), int(port)


def _whole_number(value, what):
    # bool is an int to Python, but True is no setting.
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be a whole number, not {value!r}")
    return value


class Figure:
    """A connection to kzmv507-bridge. Not for several threads at once."""

    def __init__(self, host=None, port=None, timeout=10.0):
        """Connects to the bridge at host and port (the defaults above when not given).

        timeout: seconds to wait for a reply to send and pose (a motion takes as long as it
        plays).
        """
        if host is None or port is None:
            default_host, default_port = _default_address()
            host = default_host if host is None else host
            port = default_port if port is None else port
        self._timeout = timeout
        self._socket = socket.create_connection((host, port), timeout=timeout)
        # One short line and its reply at a time: no waiting to fill a packet.
        self._socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._replies = self._socket.makefile("rb")

    def send(self, motor, setting):
        """Sets one motor (0..25) to a setting (0..255); returns 1."""
        motor = _whole_number(motor, "the motor")
        setting = _whole_number(setting, "the setting")
        return self._request(f"{motor} {setting}\n")

    def pose(self, settings):
        """Sets several motors in one line, in the order given: {motor: setting, ...}."""
        pairs = [f"{_whole_number(m, 'a motor')} {_whole_number(s, 'a setting')}" for m, s in dict(settings).items()]
        return self._request(" ".join(pairs) + "\n")

    def play(self, path, loop=None, speed=None):
        """Plays a motion file in real time through the bridge; returns when it has played.

        loop: passes, or "forever" (returns only when the connection is closed); speed: a
        factor such as 2 or 0.5. Both default to what the file says. Interrupted (Ctrl-C), the
        connection closes, which stops the motion.
        """
        with open(path, encoding="utf-8") as motion:
            text = motion.read()
        # A line "end" would close the block early and the lines after it would run as commands.
        for number, line in enumerate(text.splitlines(), 1):
            if line.split("#", 1)[0].split() == ["end"]:
                raise ValueError(f"{path}: line {number}: 'end' is no line of a motion")
        header = "play"
        if loop is not None:
            header += " loop " + ("forever" if loop == "forever" else str(_whole_number(loop, "loop")))
        if speed is not None:
            factor = float(speed)
            header += " speed " + re.sub(r"\.?0+$", "", f"{factor:.3f}")
        block = header + "\n" + text + ("" if text.endswith("\n") or not text else "\n") + "end\n"
        return self._request(block, timeout=None)

    def close(self):
        self._replies.close()
        self._socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _request(self, text, timeout=...):
        try:
            self._socket.settimeout(self._timeout if timeout is ... else timeout)
            self._socket.sendall(text.encode("utf-8"))
            reply = self._replies.readline()
        except BaseException:
            # A half-sent line or an unread reply leaves the protocol out of step: start afresh.
            self.close()
            raise
        if not reply:
            raise ConnectionError("the bridge closed the connection")
        reply = reply.decode("utf-8", "replace").rstrip("\r\n")
        if reply.startswith("ok "):
            return int(reply[3:])
        raise BridgeError(reply[len("error: "):] if reply.startswith("error: ") else reply)
