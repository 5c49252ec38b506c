"""`pip install ./clients/python` as a user runs it, without reaching any registry: a fresh venv,
the client's folder installed with the venv's own setuptools (--no-build-isolation --no-index,
Debian's wheel beside it), then the venv's Python imports the installed module and poses the real
figure window through the real bridge.

Started by CTest under its own X server; the environment names KZMV_SOURCE_DIR,
KZMV_FIGURE_PROGRAM, KZMV_BRIDGE_PROGRAM and KZMV_VERSION (the project's version).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["KZMV_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))

from figure_programs import Screen, start_bridge, stop, wait_for  # noqa: E402  (the path above)

# Where Debian keeps the wheels that venvs are made with (python3-pip-whl and its kin).
DEBIAN_WHEELS = "/usr/share/python-wheels"


class PipInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        # pip builds in the folder it installs from: a copy keeps the source tree clean.
        cls.client = shutil.copytree(os.path.join(SOURCE, "clients", "python"),
                                     os.path.join(cls.folder.name, "python"),
                                     ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
        cls.venv = os.path.join(cls.folder.name, "venv")
        cls.python = os.path.join(cls.venv, "bin", "python")
        # This machine's pip settings (an index, extra places to look) stay out of it.
        cls.environment = {name: value for name, value in os.environ.items() if not name.startswith("PIP_")}
        cls.environment.update(PIP_CONFIG_FILE=os.devnull, PIP_DISABLE_PIP_VERSION_CHECK="1")
        subprocess.run([sys.executable, "-m", "venv", cls.venv], check=True, capture_output=True)
        # setuptools of this Debian builds a wheel with the wheel package, which venvs leave out.
        cls.pip(["install", "--no-index", "--find-links", DEBIAN_WHEELS, "wheel"])
        cls.installed = cls.pip(["install", "--no-build-isolation", "--no-index", cls.client])

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def pip(cls, arguments):
        done = subprocess.run([cls.python, "-m", "pip", "--no-cache-dir"] + arguments, env=cls.environment,
                              capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            raise AssertionError(f"pip {' '.join(arguments)} failed:\n{done.stdout}\n{done.stderr}")
        return done.stdout

    def in_venv(self, program, *arguments):
        """Runs a Python program with the venv's interpreter from a folder of its own, so that
        nothing but the installed module can be imported; returns its standard output."""
        done = subprocess.run([self.python, "-c", program, *arguments], cwd=self.folder.name,
                              env=self.environment, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_installs_the_module_alone_with_the_project_s_version_and_no_dependencies(self):
        self.assertIn("Successfully installed kzmv507-" + os.environ["KZMV_VERSION"], self.installed)
        found = json.loads(self.in_venv(
            "import importlib.metadata as m, json, kzmv507, sys\n"
            "d = m.distribution('kzmv507')\n"
            "print(json.dumps({'file': kzmv507.__file__, 'prefix': sys.prefix, 'version': d.version,\n"
            "                  'requires': d.requires, 'files': sorted(str(f) for f in d.files\n"
            "                                                      if '.dist-info' not in str(f))}))"))
        self.assertTrue(found["file"].startswith(found["prefix"] + os.sep), found["file"])
        self.assertEqual(os.path.basename(found["file"]), "kzmv507.py")
        with open(found["file"], "rb") as installed, open(os.path.join(SOURCE, "clients", "python", "kzmv507.py"),
                                                           "rb") as original:
            self.assertEqual(installed.read(), original.read())
        self.assertEqual(found["version"], os.environ["KZMV_VERSION"])
        self.assertIsNone(found["requires"])
        self.assertEqual([name for name in found["files"] if not name.startswith("__pycache__")], ["kzmv507.py"])

    def test_installed_client_poses_the_figure_through_the_bridge(self):
        figure = subprocess.Popen([os.environ["KZMV_FIGURE_PROGRAM"]], cwd=self.folder.name,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, figure)
        bridge, port = start_bridge(os.environ["KZMV_BRIDGE_PROGRAM"])
        self.addCleanup(stop, bridge)
        screen = Screen.when_shown()
        before = screen.settled_shot()
        answers = self.in_venv(
            "import sys, warnings\n"
            "from kzmv507 import BridgeWarning, Figure\n"
            "with Figure('127.0.0.1', int(sys.argv[1]), timeout=30) as figure:\n"
            "    print(figure.pose({1: 127, 11: 40}))\n"
            "    with warnings.catch_warnings(record=True) as caught:\n"
            "        warnings.simplefilter('always')\n"
            "        print(figure.send(4, 0), [w.category is BridgeWarning for w in caught])\n"
            "    figure.sync()\n"
            "    state = figure.state()\n"
            "    print(state.settings[1], state.settings[11], state.handled >= 3)\n",
            str(port))
        self.assertEqual(answers.splitlines(), ["2", "1 [True]", "127 40 True"])
        # The window itself says what it received, and shows the arm down and the head turned.
        def received():
            settings = screen.settings()
            return len(settings) == 26 and (settings[1], settings[11]) == (127, 40)

        wait_for(received, "the window to receive the pose")
        wait_for(lambda: Screen.differences(before, screen.shot()) > 200, "the figure to move")


if __name__ == "__main__":
    unittest.main()
