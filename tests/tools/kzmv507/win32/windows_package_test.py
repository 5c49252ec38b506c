"""What a Windows user gets: the zip of scripts/build-windows.sh, unpacked and used as a user
would, under Wine on the test run's display.

Started by CTest from the Windows build (scripts/test-windows.sh), with the environment naming
KZMV_SOURCE_DIR and KZMV_PACKAGE (the zip).
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
import warnings
import zipfile

SOURCE = os.environ["KZMV_SOURCE_DIR"]
PACKAGE = os.environ["KZMV_PACKAGE"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))

import figure_programs  # noqa: E402  (the path above)
FOLDER = "kzmv507-windows/"
PROGRAMS = ["kzmv507.exe", "kzmv507-motor.exe", "kzmv507-motion.exe", "kzmv507-bridge.exe", "smdinfo.exe"]
# What every Windows installation has.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll", "comctl32.dll", "ole32.dll",
               "oleaut32.dll", "windowscodecs.dll", "msvcrt.dll", "advapi32.dll", "shell32.dll", "ws2_32.dll"}
WAIT = 90  # seconds: Wine starts programs slowly on a loaded machine


def wait_for(condition, what):
    return figure_programs.wait_for(condition, what, WAIT)


def motor_table_rows():
    """The motor table's rows as README.md has them."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    table = text.split("<!-- motor map:", 1)[1].split("<!-- end of motor map", 1)[0]
    return [line for line in table.splitlines() if line.startswith("| ")]


class PackageContents(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(PACKAGE):
            self.skipTest(f"{PACKAGE} is made by scripts/build-windows.sh")
        self.zip = zipfile.ZipFile(PACKAGE)
        self.names = set(self.zip.namelist())

    def tearDown(self):
        self.zip.close()

    def test_holds_the_programs_bitmaps_motions_client_and_readme(self):
        bitmaps = sorted(name for name in os.listdir(os.path.join(SOURCE, "data")) if name.endswith(".bmp"))
        motions = sorted(name for name in os.listdir(os.path.join(SOURCE, "motions"))
                         if name.endswith(".motion") or name == "poses.txt")
        self.assertTrue(motions)
        wanted = PROGRAMS + bitmaps + ["motions/" + m for m in motions] + ["kzmv507.py", "README.txt"]
        for name in wanted:
            self.assertIn(FOLDER + name, self.names)
        for motion in motions:
            with open(os.path.join(SOURCE, "motions", motion), "rb") as original:
                self.assertEqual(self.zip.read(FOLDER + "motions/" + motion), original.read(), motion)
        with open(os.path.join(SOURCE, "clients", "python", "kzmv507.py"), "rb") as client:
            self.assertEqual(self.zip.read(FOLDER + "kzmv507.py"), client.read())

    def test_readme_tells_how_to_start_the_motors_and_the_tools(self):
        readme = self.zip.read(FOLDER + "README.txt").decode("utf-8")
        self.assertNotIn("@MOTOR_TABLE@", readme)
        self.assertTrue(all(line.endswith("\r") for line in readme.split("\n")[:-1]), "Windows line ends")
        lines = readme.replace("\r", "").splitlines()
        rows = motor_table_rows()
        self.assertEqual(len(rows), 1 + 26, "the heading and motors 0 to 25")
        for row in rows:
            self.assertIn(row, lines)
        for program in PROGRAMS + ["kzmv507.py", "motions"]:
            self.assertIn(program, readme)
        self.assertIn("TFormKZMV507", readme)
        self.assertIn("0x1401", readme)

    def test_programs_need_only_system_dlls_and_name_vista_in_their_header(self):
        with tempfile.TemporaryDirectory() as folder:
            for program in PROGRAMS:
                path = self.zip.extract(FOLDER + program, folder)
                header = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True,
                                        text=True, check=True).stdout
                dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", header)}
                self.assertTrue(dlls, program)
                self.assertLessEqual(dlls, SYSTEM_DLLS, program)
                fields = dict(re.findall(r"^(\w+Version)\s+(\d+)$", header, re.MULTILINE))
                # Windows Vista is 6.0: the oldest that has every function the programs import.
                self.assertEqual((fields["MajorOSystemVersion"], fields["MinorOSystemVersion"]), ("6", "0"), program)
                self.assertEqual((fields["MajorSubsystemVersion"], fields["MinorSubsystemVersion"]), ("6", "0"),
                                 program)


class MotionToolOfTheZip(unittest.TestCase):
    """kzmv507-motion.exe from the unpacked zip gives the Linux program's answers."""

    def setUp(self):
        if not os.path.exists(PACKAGE):
            self.skipTest(f"{PACKAGE} is made by scripts/build-windows.sh")
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        with zipfile.ZipFile(PACKAGE) as package:
            package.extractall(self.scratch.name)
        self.folder = os.path.join(self.scratch.name, FOLDER)

    def motion_tool(self, *arguments):
        return subprocess.run(["wine", os.path.join(self.folder, "kzmv507-motion.exe"), *arguments], cwd=self.folder,
                              capture_output=True, text=True, timeout=WAIT)

    def test_steps_of_a_shipped_motion_are_the_linux_ones(self):
        run = self.motion_tool("steps", "motions\\wave.motion")
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(SOURCE, "tests", "tools", "kzmv507-motion", "steps_before", "wave.steps")) as steps:
            self.assertEqual(run.stdout.replace("\r\n", "\n"), steps.read())

    def test_a_motion_beside_the_pose_library_reads_it(self):
        with open(os.path.join(self.folder, "motions", "bow.motion"), "w") as motion:
            motion.write("poses poses.txt\n0 @start-up\n1000 @bow\n")
        run = self.motion_tool("check", "motions\\bow.motion")
        self.assertEqual(run.returncode, 0, run.stderr)
        run = self.motion_tool("check", "motions\\missing.motion")
        self.assertEqual(run.returncode, 2, run.stderr)


class PythonThroughTheWindowsBridge(unittest.TestCase):
    """The unpacked zip as a user runs it: the figure, the bridge, and the Python client beside them."""

    def setUp(self):
        if not os.path.exists(PACKAGE):
            self.skipTest(f"{PACKAGE} is made by scripts/build-windows.sh")
        self.scratch = tempfile.TemporaryDirectory()
        with zipfile.ZipFile(PACKAGE) as package:
            package.extractall(self.scratch.name)
        self.folder = os.path.join(self.scratch.name, FOLDER)
        self.processes = []
        self.figure = self.start("kzmv507.exe")
        self.bridge = self.start("kzmv507-bridge.exe", "--listen", "127.0.0.1:0", stdout=subprocess.PIPE)
        line = self.bridge.stdout.readline()
        found = re.search(r"listening on 127\.0\.0\.1:(\d+) \(TCP and UDP\)", line)
        self.assertIsNotNone(found, line)
        self.port = int(found.group(1))
        sys.path.insert(0, self.folder)
        import kzmv507  # the client from the zip
        self.kzmv507 = kzmv507
        sys.path.remove(self.folder)

    def start(self, program, *arguments, stdout=None):
        process = subprocess.Popen(["wine", os.path.join(self.folder, program), *arguments], cwd=self.folder,
                                   stdout=stdout, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(process)
        return process

    def tearDown(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if process.stdout:
                process.stdout.close()
        sys.modules.pop("kzmv507", None)
        self.scratch.cleanup()

    def screen(self):
        return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True,
                              check=True).stdout

    def test_poses_syncs_reads_back_and_plays_a_shipped_motion(self):
        Figure = self.kzmv507.Figure
        # The first answers wait for a window still starting, which takes long under Wine on a
        # loaded machine.
        with Figure("127.0.0.1", self.port, timeout=WAIT) as figure:
            # The window is there once it answers with its state.
            wait_for(lambda: self.try_state(figure), "the figure window's state through the bridge")
            before = self.screen()
            self.assertEqual(figure.pose({1: 0, 2: 191, 0: 200}), 3)
            self.assertEqual(figure.send(12, 90), 1)
            figure.sync()
            state = figure.state()
            self.assertEqual({m: state.settings[m] for m in (0, 1, 2, 12)}, {0: 200, 1: 0, 2: 191, 12: 90})
            wait_for(lambda: self.screen() != before, "the posed figure on the screen")

            handled = figure.state().handled
            self.assertGreater(figure.play(os.path.join(self.folder, "motions", "nod.motion")), 0)
            figure.sync()
            after = figure.state()
            self.assertEqual(after.settings[12], 127, "nod.motion ends looking ahead")
            self.assertGreater(after.handled, handled)

            # Faults are answered, and the bridge goes on.
            faulty = os.path.join(self.scratch.name, "faulty.motion")
            with open(faulty, "w", encoding="utf-8") as motion:
                motion.write("0 12 127\n300 26 5\n")
            with self.assertRaisesRegex(self.kzmv507.BridgeError, "line 2, column 5: motor 26 is outside 0..25"):
                figure.play(faulty)
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                self.assertEqual(figure.send(26, 5), 1)
            self.assertTrue(any(issubclass(w.category, self.kzmv507.BridgeWarning) for w in caught))
            self.assertEqual(figure.send(11, 40), 1)

    def try_state(self, figure):
        try:
            return figure.state()
        except self.kzmv507.BridgeError:
            return None


if __name__ == "__main__":
    unittest.main()
