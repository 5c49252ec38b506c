"""clients/python/kzmv507.py against the real kzmv507-bridge and figure window.

Started by CTest under its own X server; the programs come from the environment:
KZMV_SOURCE_DIR, KZMV_FIGURE_PROGRAM, KZMV_BRIDGE_PROGRAM.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

SOURCE = os.environ["KZMV_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "clients", "python"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))

import kzmv507  # noqa: E402  (found through the paths above)
from figure_programs import WAIT, Screen, start_bridge, stop, wait_for  # noqa: E402


class PythonClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.figure = subprocess.Popen([os.environ["KZMV_FIGURE_PROGRAM"]], cwd=cls.folder.name,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            cls.bridge, cls.port = start_bridge(os.environ["KZMV_BRIDGE_PROGRAM"])
        except AssertionError:
            stop(cls.figure)
            cls.folder.cleanup()
            raise

        def window_takes_commands():
            # Motor 4 has no channel: a command to it changes nothing (and says so).
            with kzmv507.Figure("127.0.0.1", cls.port) as figure, warnings.catch_warnings():
                warnings.simplefilter("ignore", kzmv507.BridgeWarning)
                try:
                    return figure.send(4, 0) == 1
                except kzmv507.BridgeError:
                    return False

        wait_for(window_takes_commands, "the figure window")
        cls.screen = Screen.when_shown()

    @classmethod
    def tearDownClass(cls):
        stop(cls.bridge, cls.figure)
        cls.folder.cleanup()

    def connect(self):
        return kzmv507.Figure("127.0.0.1", self.port)

    def rest(self):
        pose = {1: 0, 2: 127, 0: 127, 12: 127, 11: 127}
        with self.connect() as figure:
            figure.pose(pose)
        # The bridge's reply says the commands went out, not that the window has handled them: a
        # picture taken before then would show the pose before the rest.
        wait_for(lambda: all(len(settings) == 26 and settings[motor] == setting
                             for settings in [self.screen.settings()] for motor, setting in pose.items()),
                 "the window to take the resting pose")

    def test_readme_example_runs_as_written(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
            text = readme.read()
        section = text.split("## Posing the figure from Python", 1)[1]
        example = re.search(r"```python\n(.*?)```", section, re.S).group(1)
        self.rest()
        before = self.screen.settled_shot()
        environment = dict(os.environ, KZMV507_BRIDGE=f"127.0.0.1:{self.port}")
        run = subprocess.run([sys.executable, "-c", example], cwd=SOURCE, env=environment,
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        # The example leaves the right arm out with its forearm raised.
        wait_for(lambda: Screen.differences(before, self.screen.shot()) > 200, "the arm to move")

    def test_send_and_pose_answer_with_the_number_sent(self):
        with self.connect() as figure:
            self.assertEqual(figure.send(2, 127), 1)
            self.assertEqual(figure.pose({1: 0, 0: 0x7f, 12: 127}), 3)
            self.assertEqual(figure.pose({}), 0)
            with self.assertRaises(TypeError):
                figure.send(1, "200")
            with self.assertRaises(TypeError):
                figure.pose({1: True})
            # Out of range numbers go to the window, which decides what they do, as over X; the
            # caller hears of them.
            with self.assertWarns(kzmv507.BridgeWarning) as warned:
                self.assertEqual(figure.send(30, 300), 1)
            self.assertEqual(str(warned.warning), "motor 30 is outside 0..25: the window ignores it")
            with self.assertWarns(kzmv507.BridgeWarning) as warned:
                self.assertEqual(figure.pose({3: 300}), 1)
            self.assertEqual(str(warned.warning),
                             "setting 300 of motor 3 is outside 0..255: the window takes it as it is")
            figure.send(3, 127)

    def test_faults_come_back_as_bridge_errors(self):
        with tempfile.TemporaryDirectory() as folder:
            faulty = os.path.join(folder, "faulty.motion")
            with open(faulty, "w", encoding="utf-8") as out:
                out.write("# a comment\n0 1 0\n500 26 1\n")
            with self.connect() as figure:
                with self.assertRaises(kzmv507.BridgeError) as caught:
                    figure.play(faulty)
                self.assertEqual(str(caught.exception), "line 3, column 5: motor 26 is outside 0..25")
                # The connection goes on after an error.
                self.assertEqual(figure.send(5, 127), 1)
            ended = os.path.join(folder, "ended.motion")
            with open(ended, "w", encoding="utf-8") as out:
                out.write("0 1 0\nend\n2 200\n")
            with self.connect() as figure, self.assertRaises(ValueError):
                figure.play(ended)

    def test_play_moves_the_figure_in_real_time(self):
        self.rest()
        before = self.screen.settled_shot()
        result = {}

        def play():
            with self.connect() as figure:
                start = time.monotonic()
                result["sent"] = figure.play(os.path.join(SOURCE, "motions", "nod.motion"), speed=0.5)
                result["elapsed"] = time.monotonic() - start

        player = threading.Thread(target=play)
        player.start()
        try:
            wait_for(lambda: Screen.differences(before, self.screen.shot()) > 200, "the head to move")
        finally:
            player.join()
        self.assertGreater(result["sent"], 10)
        self.assertGreaterEqual(result["elapsed"], 3.6)  # 1800 ms at half the speed
        # The nod ends looking ahead, as it began.
        wait_for(lambda: Screen.differences(before, self.screen.shot()) == 0, "the head to look ahead again")
        with self.connect() as figure:
            self.assertGreater(figure.play(os.path.join(SOURCE, "motions", "nod.motion"), loop=2, speed=8), 10)

    def test_state_and_sync(self):
        with self.connect() as figure:
            before = figure.state()
            self.assertEqual(figure.pose({11: 40, 12: 90}), 2)
            figure.sync()
            # Once synced, the window has handled both: its state says so without waiting.
            after = figure.state()
            self.assertEqual((after.settings[11], after.settings[12]), (40, 90))
            self.assertGreaterEqual((after.handled - before.handled) % 2**32, 2)
            self.assertEqual(self.screen.settings()[11:13], [40, 90])
            figure.pose({11: 127, 12: 127})
            figure.sync()

    def test_an_interrupted_play_stops_the_motion(self):
        # A long motion played by another program, which Ctrl-C interrupts: the motion stops
        # with it rather than playing on.
        with tempfile.TemporaryDirectory() as folder:
            long_motion = os.path.join(folder, "long.motion")
            with open(long_motion, "w", encoding="utf-8") as out:
                out.write("rate 20\n0 12 60\n20000 12 200\n")
            program = (f"import sys; sys.path.insert(0, {os.path.join(SOURCE, 'clients', 'python')!r})\n"
                       "import kzmv507\n"
                       f"kzmv507.Figure('127.0.0.1', {self.port}).play({long_motion!r})\n")
            player = subprocess.Popen([sys.executable, "-c", program], stderr=subprocess.PIPE, text=True)
            wait_for(lambda: len(self.screen.settings()) == 26 and 62 < self.screen.settings()[12] < 200,
                     "the motion to play")
            player.send_signal(signal.SIGINT)
            self.assertIn("KeyboardInterrupt", player.communicate(timeout=WAIT)[1])

            def still():
                first = self.screen.settings()[12]
                time.sleep(0.3)  # the motion moves the head a setting every 150 ms
                return first == self.screen.settings()[12]

            wait_for(still, "the motion to stop")
            held = self.screen.settings()[12]
            time.sleep(1.0)
            self.assertEqual(self.screen.settings()[12], held)
        with self.connect() as figure:
            figure.send(12, 127)


if __name__ == "__main__":
    unittest.main()
