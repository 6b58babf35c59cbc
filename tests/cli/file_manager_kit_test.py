#!/usr/bin/env python3
"""A file manager set up with peramiru's previewer kit, run under tmux.

    file_manager_kit_test.py lf|ranger|nnn|vifm CAT_FOLDER KIT_FOLDER PICTURE

The kit (KIT_FOLDER, packaging/previewers) is put in a folder as it is
installed, and the file manager set up in a fresh home as the kit's
comments tell a user to; peramiru-cat (from CAT_FOLDER, with the build's
modules and data) is copied beside them and leads PATH. The file manager is started in tmux on each of a
UTF-8, an EUC-JP and a Shift-JIS file (each with LF line ends), on a BMP
picture and on a file of one long line of Japanese, and the screen is read
back with tmux capture-pane: the texts must show readably, the picture in
coloured block symbols, and the long line cut to the pane: whole
characters, as far as the pane's edge and no further, nothing wrapped onto
the row below. ranger shows no previews to root: as root it runs as user
nobody.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

TEXT = ("羅生門\n\n芥川龍之介\n\n"
        "　或日の暮方の事である。一人の下人が、羅生門の下で雨やみを待っていた。\n")
READABLE = ["羅生門", "芥川龍之介", "或日の暮方の事である"]
LONG = "X" + "広い門の下には、この男の外に誰もいない。" * 8
COLUMNS, ROWS = 110, 24


def columns_of(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


class Session:
    def __init__(self, socket, command):
        self.socket = socket
        subprocess.run(["tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-s", "kit",
                        "-x", str(COLUMNS), "-y", str(ROWS), command], check=True,
                       env=dict(os.environ, LANG="C.UTF-8"))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True, text=True).stdout

    def screen(self, pane, colours=False):
        return self.tmux("capture-pane", "-p", *(["-e"] if colours else []), "-t", pane)

    def keys(self, pane, *keys):
        for key in keys:
            self.tmux("send-keys", "-t", pane, key)
            time.sleep(0.4)

    def wait(self, pane, found, what, colours=False, seconds=20):
        deadline = time.time() + seconds
        while True:
            screen = self.screen(pane, colours)
            if found(screen):
                return screen
            if time.time() > deadline:
                sys.exit(f"file_manager_kit_test: {what} never showed; the screen was:\n{screen}")
            time.sleep(0.2)

    def end(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def check_long_line(screen, manager, columns):
    """The row holding the long line's start shows a prefix of it that
    reaches the pane's edge, less a wide character and the manager's margin,
    and the row below holds no rest of it."""
    rows = screen.split("\n")
    for index, row in enumerate(rows):
        at = row.find("X広")
        if at < 0:
            continue
        shown = row[at:].rstrip()
        if "\ufffd" in row or not LONG.startswith(shown):
            sys.exit(f"file_manager_kit_test: {manager}: the long line is broken: {row!r}")
        start, width = columns_of(row[:at]), columns_of(shown)
        if start + width > columns or width < columns - start - 5:
            sys.exit(f"file_manager_kit_test: {manager}: the long line takes {width} of the "
                     f"{columns - start} columns right of it: {row!r}")
        below = rows[index + 1] if index + 1 < len(rows) else ""
        rest = LONG[len(shown):len(shown) + 4]
        if rest and rest in below:
            sys.exit(f"file_manager_kit_test: {manager}: the long line runs on below: {below!r}")
        return
    sys.exit(f"file_manager_kit_test: {manager}: no row holds the long line:\n{screen}")


def main():
    manager = sys.argv[1]
    cat_folder, kit, picture = (os.path.abspath(arg) for arg in sys.argv[2:5])
    for tool in ("tmux", manager):
        if not shutil.which(tool):
            sys.exit(f"file_manager_kit_test: {tool} is missing (scripts/install-deps.sh --test)")
    as_nobody = manager == "ranger" and os.geteuid() == 0
    work = tempfile.mkdtemp(prefix=f"peramiru-kit-{manager}-")
    socket = f"peramiru-kit-{manager}-{os.getpid()}"
    session = None
    try:
        os.chmod(work, 0o755)
        files, home = os.path.join(work, "files"), os.path.join(work, "home")
        os.makedirs(files)
        # The kit as installed in a folder of its own: its files name that
        # folder. Then the file manager's configuration, as its comments say.
        installed = os.path.join(work, "kit")
        shutil.copytree(kit, installed)
        for folder, _, names in os.walk(installed):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read().replace("@PERAMIRU_PREVIEWERS@", installed)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
        config = os.path.join(home, ".config", manager)
        os.makedirs(config)
        user_file = {"lf": "lfrc", "ranger": "rc.conf", "vifm": "vifmrc"}.get(manager)
        if user_file:
            shutil.copy(os.path.join(installed, manager, user_file), os.path.join(config, user_file))
        else:
            os.makedirs(os.path.join(config, "plugins"))
            os.symlink(os.path.join(installed, "nnn", "preview-peramiru"),
                       os.path.join(config, "plugins", "preview-peramiru"))
        for name, encoding in (("utf8.txt", "utf-8"), ("eucjp.txt", "euc-jp"), ("sjis.txt", "cp932")):
            with open(os.path.join(files, name), "wb") as out:
                out.write(TEXT.encode(encoding))
        with open(os.path.join(files, "long.txt"), "w", encoding="utf-8") as out:
            out.write(LONG + "\n")
        shutil.copy(picture, os.path.join(files, "picture.bmp"))
        # peramiru-cat with its modules and data, where the file manager's
        # user can reach them (the build may lie where user nobody cannot).
        build = os.path.dirname(cat_folder)
        staged = os.path.join(work, "build")
        os.makedirs(os.path.join(staged, "cli"))
        shutil.copy2(os.path.join(cat_folder, "peramiru-cat"), os.path.join(staged, "cli"))
        shutil.copytree(os.path.join(build, "lib"), os.path.join(staged, "lib"))
        os.makedirs(os.path.join(staged, "data"))
        shutil.copy(os.path.join(build, "data", "unishift.csv"), os.path.join(staged, "data"))
        cat_folder = os.path.join(staged, "cli")
        if as_nobody:
            for folder, _, names in os.walk(work):
                for name in [folder] + [os.path.join(folder, n) for n in names]:
                    os.chown(name, 65534, 65534)

        env = (f"env -u TMUX HOME={home} XDG_CONFIG_HOME={home}/.config PATH={cat_folder}:/usr/bin:/bin LANG=C.UTF-8 "
               f"PERAMIRU_DRIVES=C={files} NNN_FIFO={work}/nnn.fifo NNN_PLUG=p:preview-peramiru")
        if as_nobody:
            env = "setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all " + env
        for name in ("utf8.txt", "eucjp.txt", "sjis.txt", "picture.bmp", "long.txt"):
            path = os.path.join(files, name)
            command = {
                "lf": f"{env} lf -single {path}",
                "ranger": f"{env} ranger --selectfile={path}",
                "vifm": f"{env} vifm -c view --select {path}",
                # nnn's preview pane needs tmux: TMUX is kept for it.
                "nnn": f"{env.replace('env -u TMUX', 'env')} nnn -P p {path}",
            }[manager]
            session = Session(f"{socket}-{name}", command)
            pane = "kit:0.0"
            if manager == "nnn":
                session.wait(pane, lambda s: session.tmux("list-panes", "-t", "kit").count("\n") == 2,
                             "nnn's preview pane")
                time.sleep(0.5)
                session.keys(pane, "j", "k")  # nnn names the file the cursor comes back to
                pane = "kit:0.1"
            if name.endswith(".txt") and name != "long.txt":
                session.wait(pane, lambda s: all(text in s for text in READABLE), f"{manager}: {name}")
            elif name == "picture.bmp":
                def blocks(screen):
                    symbols = sum(1 for c in screen if "\u2500" <= c <= "\u259f")
                    return symbols >= 100 and "38;5;" in screen and "C:\\" not in screen
                session.wait(pane, blocks, f"{manager}: the picture in block symbols", colours=True)
            else:
                screen = session.wait(pane, lambda s: "X広" in s, f"{manager}: the long line")
                check_long_line(screen, manager, int(session.tmux("display", "-p", "-t", pane, "#{pane_width}")))
            print(f"{manager} shows {name}")
            session.end()
            session = None
    finally:
        if session:
            session.end()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
