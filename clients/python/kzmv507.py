"""Pose the KZMV507 figure from Python through kzmv507-bridge; the standard library only.

    from kzmv507 import Figure

    with Figure() as figure:              # 127.0.0.1:15507, or $KZMV507_BRIDGE ("HOST:PORT")
        figure.send(2, 191)               # motor 2 to setting 191
        figure.pose({1: 40, 0: 60})       # several motors in one line
        figure.play("motions/wave.motion")  # a motion file, in real time; returns when played
        figure.sync()                     # returns once the window has handled all of it
        print(figure.state().settings)    # what the window last received, {motor: setting}

Each call sends one line to the bridge and waits for its reply: "ok N" returns N, the number
of commands sent; "error: ..." raises BridgeError with the bridge's words. The bridge reads
the lines as kzmv507-motor does and checks motions; a command the window ignores (a motor
outside 0..25 or without a channel) or takes beyond its range (a setting outside 0..255) is
sent all the same, and its warning comes back as a BridgeWarning through Python's warnings.
"""

import os
import re
import socket
import struct
import warnings
from typing import Dict, Literal, Mapping, NamedTuple, Optional, Tuple, Union

__all__ = ["Figure", "FigureState", "BridgeError", "BridgeWarning", "DEFAULT_HOST", "DEFAULT_PORT"]

DEFAULT_HOST = "127.0.0.1"
DEFAULT_PORT = 15507
ADDRESS_VARIABLE = "KZMV507_BRIDGE"


class BridgeError(Exception):
    """The bridge answered a line with "error: ..."; the message is the bridge's."""


class BridgeWarning(UserWarning):
    """The bridge sent a command that the window ignores or takes beyond its range."""


class FigureState(NamedTuple):
    """What the figure window last received: {motor: setting} for the motors ever set, and the
    number of motor messages it has handled since it started (counting on past 2**32)."""

    settings: Dict[int, int]
    handled: int


def _default_address() -> Tuple[str, int]:
    text = os.environ.get(ADDRESS_VARIABLE, "")
    if not text:
        return DEFAULT_HOST, DEFAULT_PORT
    host, _, port = text.rpartition(":")
    if not host or not port.isdigit():
        raise ValueError(f"{ADDRESS_VARIABLE} wants HOST:PORT, not {text!r}")
    return host.strip("[]"), int(port)


def _whole_number(value: object, what: str) -> int:
    # bool is an int to Python, but True is no setting.
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be a whole number, not {value!r}")
    return value


class Figure:
    """A connection to kzmv507-bridge. Not for several threads at once."""

    def __init__(self, host: Optional[str] = None, port: Optional[int] = None, timeout: float = 10.0) -> None:
        """Connects to the bridge at host and port (the defaults above when not given).

        timeout: seconds to wait for a reply to send, pose, state and sync (a motion takes as
        long as it plays).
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

    def send(self, motor: int, setting: int) -> int:
        """Sets one motor (0..25) to a setting (0..255); returns 1."""
        motor = _whole_number(motor, "the motor")
        setting = _whole_number(setting, "the setting")
        return self._count(self._request(f"{motor} {setting}\n"))

    def pose(self, settings: Mapping[int, int]) -> int:
        """Sets several motors in one line, in the order given: {motor: setting, ...}."""
        pairs = [f"{_whole_number(m, 'a motor')} {_whole_number(s, 'a setting')}" for m, s in dict(settings).items()]
        return self._count(self._request(" ".join(pairs) + "\n"))

    def play(self, path: str, loop: Union[int, Literal["forever"], None] = None, speed: Optional[float] = None) -> int:
        """Plays a motion file in real time through the bridge; returns when it has played.

        loop: passes, or "forever" (returns only when the connection is closed); speed: a
        factor such as 2 or 0.5. Both default to what the file says. Interrupted (Ctrl-C), the
        connection is reset, which stops the motion.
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
        return self._count(self._request(block, time_limit=False))

    def state(self) -> FigureState:
        """What the window last received and how many motor messages it has handled."""
        reply = self._request("get\n")
        pairs, _, comment = reply.partition("#")
        numbers = [int(word) for word in pairs.split()]
        handled = re.fullmatch(r"\s*handled (\d+)\s*", comment)
        if len(numbers) % 2 or not handled:
            raise BridgeError(f"an answer to 'get' of an unknown shape: {reply!r}")
        return FigureState(dict(zip(numbers[::2], numbers[1::2])), int(handled.group(1)))

    def sync(self) -> None:
        """Returns once the window has handled every command the bridge sent before; raises
        BridgeError when it has not within the bridge's time (10 s) or has gone."""
        self._request("sync\n")

    def close(self) -> None:
        self._replies.close()
        self._socket.close()

    def __enter__(self) -> "Figure":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def _reset(self) -> None:
        # An abortive close: the bridge sees the connection fail, and a motion of it stops.
        # An orderly one would mean "nothing more to send", after which it plays to its end.
        try:
            self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError:
            pass
        self.close()

    def _request(self, text: str, time_limit: bool = True) -> str:
        """Sends text and returns the reply after its "ok"; raises BridgeError for "error: ".

        time_limit: wait for the reply as long as the connection's timeout, or without end.
        """
        try:
            self._socket.settimeout(self._timeout if time_limit else None)
            self._socket.sendall(text.encode("utf-8"))
            line = self._replies.readline()
        except BaseException:
            # A half-sent line or an unread reply leaves the protocol out of step: start afresh.
            self._reset()
            raise
        if not line:
            raise ConnectionError("the bridge closed the connection")
        reply = line.decode("utf-8", "replace").rstrip("\r\n")
        if reply == "ok" or reply.startswith("ok "):
            return reply[3:]
        raise BridgeError(reply[len("error: "):] if reply.startswith("error: ") else reply)

    @staticmethod
    def _count(answer: str) -> int:
        """The number of an "ok N" reply; its warnings, if any, go to Python's warnings."""
        count, _, comment = answer.partition("#")
        comment = comment.strip()
        if comment.startswith("warning: "):
            warnings.warn(comment[len("warning: "):], BridgeWarning, stacklevel=3)
        return int(count)
