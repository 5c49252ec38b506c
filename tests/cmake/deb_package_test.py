"""The Debian package (cmake/KzmvDebPackage.cmake) as a user gets it: made by CPack from the
build as it is (nothing is built again), then its control fields and contents, and its programs,
Python module and desktop entry used from an unpacked copy (dpkg -x, no root needed).

Started by CTest under its own X server, with the environment naming KZMV_SOURCE_DIR, KZMV_CPACK
(the cpack program), KZMV_CPACK_CONFIG (the build's CPackConfig.cmake), KZMV_BUILD_PROGRAMS (the
folder of the build's programs), KZMV_PROGRAMS (those the package holds, separated by commas),
KZMV_VERSION and KZMV_WORK_DIR (made afresh; left for a person to look at).
"""

import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["KZMV_SOURCE_DIR"]
BUILD_PROGRAMS = os.environ["KZMV_BUILD_PROGRAMS"]
PROGRAMS = os.environ["KZMV_PROGRAMS"].split(",")
VERSION = os.environ["KZMV_VERSION"]
WORK = os.environ["KZMV_WORK_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))

from figure_programs import Screen, shown_figure_windows, start_bridge, stop, wait_for  # noqa: E402  (the path above)

PROGRAM_FOLDER = "usr/lib/kzmv507"
PYTHON_FOLDER = "usr/lib/python3/dist-packages"
DESKTOP_ENTRY = "usr/share/applications/kzmv507.desktop"
package = None  # the .deb, made once for every test (setUpModule)
unpacked = None  # its unpacked copy


def setUpModule():
    global package, unpacked
    shutil.rmtree(WORK, ignore_errors=True)
    made = subprocess.run([os.environ["KZMV_CPACK"], "--config", os.environ["KZMV_CPACK_CONFIG"],
                           "-B", os.path.join(WORK, "cpack")], capture_output=True, text=True)
    if made.returncode != 0:
        raise AssertionError(f"cpack failed:\n{made.stdout}\n{made.stderr}")
    architecture = run(["dpkg", "--print-architecture"]).strip()
    package = os.path.join(WORK, "cpack", f"kzmv507_{VERSION}_{architecture}.deb")
    if not os.path.exists(package):
        raise AssertionError(f"no {os.path.basename(package)} in {os.listdir(os.path.join(WORK, 'cpack'))}")
    unpacked = os.path.join(WORK, "unpacked")
    run(["dpkg-deb", "-x", package, unpacked])


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, check=True, **options).stdout


def source_files(folder):
    """The files below a folder of the source tree, as paths relative to it."""
    root = os.path.join(SOURCE, folder)
    return {os.path.relpath(os.path.join(at, name), root) for at, _, names in os.walk(root) for name in names}


def read(path):
    with open(path, "rb") as file:
        return file.read()


def png_size(path):
    header = read(path)[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", header[16:24])


def desktop_entry():
    """The [Desktop Entry] group of the unpacked copy's desktop entry."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys as written: Exec, Icon
    parser.read(os.path.join(unpacked, DESKTOP_ENTRY), encoding="utf-8")
    return parser["Desktop Entry"]


def package_names(field):
    """The package names of a Depends field, without versions or alternatives' order."""
    return {re.match(r"[a-z0-9][a-z0-9+.-]*", alternative.strip()).group(0)
            for relation in field.split(",") for alternative in relation.split("|")}


class ControlFields(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        text = run(["dpkg-deb", "-f", package])
        # Continuation lines (a leading space) belong to the field above them.
        cls.fields = dict(re.findall(r"^(\S+): (.*(?:\n .*)*)", text, re.MULTILINE))

    def test_name_version_architecture_and_description(self):
        self.assertEqual(self.fields["Package"], "kzmv507")
        self.assertEqual(self.fields["Version"], VERSION)
        self.assertEqual(self.fields["Architecture"], run(["dpkg", "--print-architecture"]).strip())
        self.assertRegex(self.fields["Maintainer"], r"^.+ <.+@.+>$")
        summary, _, long_text = self.fields["Description"].partition("\n")
        self.assertTrue(summary)
        self.assertTrue(long_text.startswith(" "), "the long description follows, indented")

    def test_readme_installs_the_file_made(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
            self.assertIn(f"sudo apt install ./{os.path.basename(package)}", readme.read())

    def test_maintainer_scripts_compile_and_clean_the_python_module(self):
        control = os.path.join(WORK, "control")
        run(["dpkg-deb", "-e", package, control])
        for script, tool in (("postinst", "py3compile"), ("prerm", "py3clean")):
            path = os.path.join(control, script)
            self.assertTrue(os.access(path, os.X_OK), f"{script} is not executable")
            self.assertIn(f"{tool} -p kzmv507", read(path).decode())
            self.assertEqual(subprocess.run(["sh", "-n", path]).returncode, 0, f"{script} is no shell script")

    def test_depends_names_the_packages_of_the_linked_libraries_and_python3(self):
        depends = package_names(self.fields["Depends"])
        owners = {}
        for program in PROGRAMS:
            header = run(["objdump", "-p", os.path.join(unpacked, PROGRAM_FOLDER, program)])
            for library in re.findall(r"^\s*NEEDED\s+(\S+)$", header, re.MULTILINE):
                found = subprocess.run(["dpkg-query", "-S", f"*/{library}"], capture_output=True, text=True)
                owners[library] = {line.split(":")[0] for line in found.stdout.splitlines()}
        self.assertTrue(owners)
        for library, packages in owners.items():
            self.assertTrue(packages & depends, f"{library} ({packages}) is not in Depends: {depends}")
        every_owner = set().union(*owners.values())
        self.assertEqual(depends - every_owner, {"python3"}, "besides the libraries' packages, python3 only")
        self.assertIn("libc6", depends)
        self.assertTrue(any(name.startswith("libqt6") for name in depends), depends)


class Contents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.entries = {}
        for line in run(["dpkg-deb", "-c", package]).splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            target = None
            if " -> " in path:
                path, target = path.split(" -> ")
            cls.entries[os.path.normpath(path)] = (mode, owner, target)

    def test_holds_what_a_user_gets_and_nothing_else(self):
        links = {f"usr/bin/{program}": f"../lib/kzmv507/{program}" for program in PROGRAMS}
        bitmaps = sorted(name for name in os.listdir(os.path.join(SOURCE, "data")) if name.endswith(".bmp"))
        readable = [f"{PROGRAM_FOLDER}/{name}" for name in bitmaps]
        readable += [f"usr/share/kzmv507/motions/{name}" for name in source_files("motions")]
        readable += [f"{PYTHON_FOLDER}/kzmv507.py", DESKTOP_ENTRY]
        readable += [f"usr/share/icons/{name}" for name in source_files("packaging/icons")]
        executable = [f"{PROGRAM_FOLDER}/{program}" for program in PROGRAMS]
        self.assertNotIn("figure_generator", PROGRAMS)
        self.assertTrue(bitmaps)

        files = {path: entry for path, entry in self.entries.items() if not entry[0].startswith("d")}
        self.assertEqual(set(files), set(links) | set(readable) | set(executable))
        for path, target in links.items():
            self.assertEqual(files[path][::2], ("lrwxrwxrwx", target), path)
        for path in readable:
            self.assertEqual(files[path][0], "-rw-r--r--", path)
        for path in executable:
            self.assertEqual(files[path][0], "-rwxr-xr-x", path)
        for path, (mode, owner, _) in self.entries.items():
            self.assertEqual(owner, "root/root", path)
            if mode.startswith("d"):
                self.assertEqual(mode, "drwxr-xr-x", path)

    def test_data_files_are_those_of_the_source_tree(self):
        copies = {f"{PROGRAM_FOLDER}/{name}": f"data/{name}" for name in os.listdir(os.path.join(SOURCE, "data"))}
        copies.update({f"usr/share/kzmv507/motions/{name}": f"motions/{name}" for name in source_files("motions")})
        copies.update({f"usr/share/icons/{name}": f"packaging/icons/{name}" for name in source_files("packaging/icons")})
        copies[f"{PYTHON_FOLDER}/kzmv507.py"] = "clients/python/kzmv507.py"
        copies[DESKTOP_ENTRY] = "packaging/kzmv507.desktop"
        for packed, original in copies.items():
            self.assertEqual(read(os.path.join(unpacked, packed)), read(os.path.join(SOURCE, original)), packed)

    def test_programs_come_without_their_debugging_information(self):
        for program in PROGRAMS:
            described = run(["file", "-b", os.path.join(unpacked, PROGRAM_FOLDER, program)])
            self.assertIn("ELF", described, program)
            self.assertRegex(described, r"(^|, )stripped", program)

    def test_desktop_entry_is_valid_and_names_a_program_and_icon_of_the_package(self):
        checked = subprocess.run(["desktop-file-validate", os.path.join(unpacked, DESKTOP_ENTRY)],
                                 capture_output=True, text=True)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        entry = desktop_entry()
        self.assertEqual(entry["Exec"].split()[0], "kzmv507")
        self.assertIn("usr/bin/kzmv507", self.entries)
        # The icon theme's fallback wants 48x48 at least; every picture is as large as its folder says.
        icons = {path: os.path.join(unpacked, path) for path in self.entries
                 if re.fullmatch(rf"usr/share/icons/hicolor/\d+x\d+/apps/{entry['Icon']}\.png", path)}
        self.assertIn(f"usr/share/icons/hicolor/48x48/apps/{entry['Icon']}.png", icons)
        for path, file in icons.items():
            size = tuple(int(n) for n in re.search(r"/(\d+)x(\d+)/", path).groups())
            self.assertEqual(png_size(file), size, path)


class ProgramsOfTheUnpackedCopy(unittest.TestCase):
    """Each program started through its link in usr/bin, from a folder of its own, does what the
    build's program does: the renderer draws the same bytes only where it finds the figure's
    bitmaps beside the program the link leads to."""

    def test_programs_answer_as_the_build_s(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [
                ("kzmv507-render", ["--size", "200x240", "1", "127", "11", "40", "--out", "{out}/pose.png"],
                 "pose.png"),
                ("smdinfo", ["--json", os.path.join(SOURCE, "resources", "belmori.smd")], None),
                ("kzmv507-motor", ["--list"], None),
                ("kzmv507-bridge", ["--help"], None),
            ]
            environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
            for program, arguments, written in cases:
                with self.subTest(program=program):
                    answers = []
                    for side, path in (("build", os.path.join(BUILD_PROGRAMS, program)),
                                       ("package", os.path.join(unpacked, "usr", "bin", program))):
                        out = os.path.join(folder, side)
                        os.makedirs(out, exist_ok=True)
                        done = subprocess.run([path] + [a.format(out=out) for a in arguments], cwd=out,
                                              env=environment, capture_output=True, text=True, timeout=120)
                        answers.append((done.returncode, done.stdout,
                                        read(os.path.join(out, written)) if written and done.returncode == 0 else None))
                    self.assertEqual(answers[0][0], 0, program)
                    self.assertTrue(answers[0][1] or answers[0][2], program)
                    self.assertEqual(answers[1], answers[0], program)

    def test_python_module_sits_where_debian_s_python3_looks(self):
        path = run(["/usr/bin/python3", "-c", "import sys; print('\\n'.join(sys.path))"]).split("\n")
        self.assertIn("/" + PYTHON_FOLDER, path)


class FigureWindowOfTheUnpackedCopy(unittest.TestCase):
    """The figure window started through usr/bin/kzmv507 shows what the build's window shows (the
    figure textured with the bitmaps it finds), under the class its desktop entry names, and the
    bridge and Python module of the package pose it."""

    def test_window_shows_the_figure_and_the_package_s_bridge_and_module_pose_it(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        built = subprocess.Popen([os.path.join(BUILD_PROGRAMS, "kzmv507")], cwd=folder,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            expected = Screen.when_shown().settled_shot()
        finally:
            stop(built)
        wait_for(lambda: not shown_figure_windows(), "the build's window to close")

        figure = subprocess.Popen([os.path.join(unpacked, "usr", "bin", "kzmv507")], cwd=folder,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, figure)
        bridge, port = start_bridge(os.path.join(unpacked, "usr", "bin", "kzmv507-bridge"))
        self.addCleanup(stop, bridge)
        screen = Screen.when_shown()
        shown = screen.settled_shot()
        self.assertEqual(len(shown), len(expected))
        self.assertEqual(Screen.differences(shown, expected), 0)
        self.assertIn(desktop_entry()["StartupWMClass"], screen.class_names())
        wait_for(lambda: re.fullmatch(r"\d+\.\d FPS", screen.caption()), "the frame rate in the caption")

        self.pose_through_the_package_s_module(port)
        wait_for(lambda: screen.settings()[11:13] == [40, 90], "the window to receive the pose")
        wait_for(lambda: Screen.differences(expected, screen.shot()) > 200, "the head to turn")

    def pose_through_the_package_s_module(self, port):
        program = ("import sys\n"
                   f"sys.path.insert(0, {os.path.join(unpacked, PYTHON_FOLDER)!r})\n"
                   "import kzmv507\n"
                   f"assert kzmv507.__file__.startswith({unpacked!r}), kzmv507.__file__\n"
                   f"with kzmv507.Figure('127.0.0.1', {port}, timeout=30) as figure:\n"
                   "    print(figure.pose({11: 40, 12: 90}))\n"
                   "    figure.sync()\n"
                   "    state = figure.state()\n"
                   "    print(state.settings[11], state.settings[12])\n")
        done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=120)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout.split(), ["2", "40", "90"])


if __name__ == "__main__":
    unittest.main()
