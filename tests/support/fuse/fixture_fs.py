#!/usr/bin/python3
"""A read-only mirror of a folder over FUSE that can be told to behave like
damaged or slow media, for the suites and benchmarks.

Every entry of SOURCE shows at MOUNTPOINT with the kind, size, rights and
times lstat gives it there; names are the source's bytes. Nothing can be
written: the mount is read-only and every write-side request is answered
EROFS, so the source is never changed. On request:

  --eio-after N       reads of the chosen files fail with EIO from byte N on:
                      a read that starts before N returns the bytes up to N,
                      the next one fails (0: the first read fails)
  --eio-files GLOB    the files chosen for --eio-after (may be repeated;
                      all files when not given)
  --eio-folders GLOB  reading these folders fails with EIO (may be repeated;
                      the mount's root is ".")
  --eio-opens GLOB    opening these files fails with EIO (may be repeated)
  --folder-fails-at open|read
                      whether such a folder fails at open (opendir) or
                      when its entries are read (readdir), the default
  --delay-ms M        each open and each read, of files and of folders,
                      waits M milliseconds first (stat does not)
  --exit-with-parent  unmounts and ends when the process that started it
                      ends (with -f only), so a killed test leaves no mount

A GLOB without "/" is matched against the entry's name, one with "/"
against its path below the mount's root ("sub/*.txt"); case counts.

The files that fail or wait are opened with direct_io, so that every read
reaches this program: through the page cache a second read, or one the
kernel had read ahead, would succeed without asking it, and the failing
read would come at a page's bound, not at byte N. The rest are cached as
usual. Requests are served by several threads, so slow reads of different
files wait side by side.

Usage: fixture_fs.py SOURCE MOUNTPOINT [options] [-f] [-s] [-d] [-o opt,...]
Unmount with fusermount3 -u MOUNTPOINT (or fusermount -u).
Exit status: 0 after a clean unmount, 2 on bad arguments, 77 when FUSE is
missing here or the system refuses the mount.
"""
import errno
import fnmatch
import os
import signal
import stat
import sys
import threading
import time

SKIP = 77  # what the suites take for "FUSE cannot be used here"

try:
    import fuse
except ImportError as missing:
    sys.stderr.write("fixture_fs.py: python3-fuse is missing: %s\n" % missing)
    sys.exit(SKIP)

fuse.fuse_python_api = (0, 2)

WRITE_FLAGS = os.O_WRONLY | os.O_RDWR | os.O_TRUNC | os.O_APPEND | os.O_CREAT


def refused(*args):
    """Every write-side request: the medium is read-only."""
    return -errno.EROFS


def chosen(path, globs):
    """Whether a path below the root ("/a/b") matches one of the globs."""
    relative = path.lstrip("/") or "."
    name = relative.rsplit("/", 1)[-1]
    return any(fnmatch.fnmatchcase(relative if "/" in g else name, g) for g in globs)


class FixtureFs(fuse.Fuse):
    """The mirror; parse() gives it its settings, one attribute an option."""

    def source(self, path):
        return self.root + path

    def wait(self):
        if self.delay_ms > 0:
            time.sleep(self.delay_ms / 1000.0)

    def reads_fail(self, path):
        return self.eio_after is not None and chosen(path, self.eio_files or ["*"])

    def open_fails(self, path):
        return chosen(path, self.eio_opens or [])

    def folder_fails(self, path, at):
        return self.folder_fails_at == at and chosen(path, self.eio_folders or [])

    def getattr(self, path):
        return os.lstat(self.source(path))

    def readlink(self, path):
        return os.readlink(self.source(path))

    def statfs(self):
        return os.statvfs(self.root)

    def opendir(self, path):
        self.wait()
        if self.folder_fails(path, "open"):
            return -errno.EIO
        return 0

    def readdir(self, path, offset):
        self.wait()
        if self.folder_fails(path, "read"):
            return -errno.EIO
        entries = [fuse.Direntry(".", type=stat.S_IFDIR), fuse.Direntry("..", type=stat.S_IFDIR)]
        with os.scandir(self.source(path)) as found:
            for entry in found:
                kind = stat.S_IFMT(entry.stat(follow_symlinks=False).st_mode)
                entries.append(fuse.Direntry(entry.name, type=kind))
        return entries

    mknod = mkdir = unlink = rmdir = symlink = rename = link = refused
    chmod = chown = truncate = utime = utimens = refused
    setxattr = removexattr = create = refused

    def fsinit(self):
        if self.exit_with_parent and self.fuse_args.getmod("foreground"):
            threading.Thread(target=self.end_with_parent, daemon=True).start()

    def end_with_parent(self):
        """Ends the service loop, which unmounts, once the parent is gone."""
        while os.getppid() == self.parent:
            time.sleep(0.2)
        # The library's handler ends the loop only when the main thread
        # takes the signal; its own threads block it.
        signal.pthread_kill(threading.main_thread().ident, signal.SIGTERM)

    def main(self, *args, **kw):
        fs = self

        class MirroredFile:
            """One open file of the source, read with pread."""

            def __init__(self, path, flags, *mode):
                if flags & WRITE_FLAGS:
                    raise OSError(errno.EROFS, "read-only")
                fs.wait()
                if fs.open_fails(path):
                    raise OSError(errno.EIO, "the medium fails")
                self.fails = fs.reads_fail(path)
                self.direct_io = self.fails or fs.delay_ms > 0
                self.keep_cache = False
                self.fd = os.open(fs.source(path), os.O_RDONLY | os.O_CLOEXEC)

            def read(self, size, offset):
                fs.wait()
                if not self.fails:
                    return os.pread(self.fd, size, offset)
                if offset >= fs.eio_after:
                    return -errno.EIO
                return os.pread(self.fd, min(size, fs.eio_after - offset), offset)

            def write(self, *args):
                return -errno.EROFS

            def ftruncate(self, *args):
                return -errno.EROFS

            def fgetattr(self):
                return os.fstat(self.fd)

            def release(self, flags):
                os.close(self.fd)

        self.file_class = MirroredFile
        return fuse.Fuse.main(self, *args, **kw)


def parse(server):
    """Reads the command line into the server's settings; exits 2 on errors."""
    add = server.parser.add_option
    add("--eio-after", dest="eio_after", type="int", metavar="N",
        help="reads of the chosen files fail with EIO from byte N on")
    add("--eio-files", dest="eio_files", action="append", metavar="GLOB",
        help="the files --eio-after applies to (default: all)")
    add("--eio-folders", dest="eio_folders", action="append", metavar="GLOB",
        help="reading these folders fails with EIO")
    add("--eio-opens", dest="eio_opens", action="append", metavar="GLOB",
        help="opening these files fails with EIO")
    add("--folder-fails-at", dest="folder_fails_at", choices=["open", "read"], default="read", metavar="open|read",
        help="a failing folder fails at opendir or at readdir [default: %default]")
    add("--delay-ms", dest="delay_ms", type="float", default=0.0, metavar="M",
        help="each open and read waits M milliseconds")
    add("--exit-with-parent", dest="exit_with_parent", action="store_true", default=False,
        help="unmount when the starting process ends (with -f)")
    server.parse(errex=2)
    options, rest = server.cmdline
    for setting in ("eio_after", "eio_files", "eio_folders", "eio_opens", "folder_fails_at", "delay_ms", "exit_with_parent"):
        setattr(server, setting, getattr(options, setting))
    if server.fuse_args.mount_expected() and (len(rest) != 1 or not server.fuse_args.mountpoint):
        server.parser.print_usage(sys.stderr)
        sys.exit(2)
    if rest and not os.path.isdir(rest[0]):
        sys.stderr.write("fixture_fs.py: %s is not a folder\n" % rest[0])
        sys.exit(2)
    if server.eio_after is not None and server.eio_after < 0:
        sys.stderr.write("fixture_fs.py: --eio-after takes a count of bytes from 0\n")
        sys.exit(2)
    server.root = os.path.realpath(rest[0]) if rest else "/"
    server.parent = os.getppid()
    for option in ("ro", "default_permissions", "fsname=peramiru-fixture", "subtype=peramiru-fixture"):
        server.fuse_args.add(option)


def main():
    server = FixtureFs(usage=__doc__.split("Usage: ")[1].split("\n")[0], dash_s_do="setsingle")
    parse(server)
    try:
        server.main()
    except fuse.FuseError as refusal:
        sys.stderr.write("fixture_fs.py: mounting failed: %s\n" % refusal)
        sys.exit(SKIP)


if __name__ == "__main__":
    main()
