#!/usr/bin/python3
"""GNOME's thumbnail factory makes the picture of a ".vrl" file through the
MIME type and the thumbnailer entry that the program's start-up registers.

The home and XDG folders point into a scratch folder. The factory runs
thumbnailers in a bubblewrap sandbox that sees only /usr, so the
thumbnailer is installed as /usr/local/bin/vorla-thumbnailer for the run
(and whatever was there is put back). Without the right to do that the
test is skipped (exit 77)."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SKIP = 77
INSTALLED = "/usr/local/bin/vorla-thumbnailer"
MIME_TYPE = "application/x-vorla3d-model"


def chunk(chunk_id, version, body, children=()):
    kids = b"".join(children)
    return struct.pack("<IIII", chunk_id, version, 16 + len(body) + len(kids), 16 + len(body)) + body + kids


def model_file(pixel_rows):
    """A model file laid out by hand: root "Vorl" with its version text,
    then the thumbnail chunk 0x66660001 (u16 width, u16 height, BGRX)."""
    height = len(pixel_rows)
    width = len(pixel_rows[0])
    pixels = b"".join(bytes((b, g, r, 0)) for row in pixel_rows for (r, g, b) in row)
    thumb = chunk(0x66660001, 1, struct.pack("<HH", width, height) + pixels)
    root_body = bytes([10]) + b"Vorla3D4.0" + bytes(13)
    return chunk(0x6C726F56, 1, root_body, [thumb])


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--thumbnailer")
    parser.add_argument("--startup-only", action="store_true",
                        help="check only what start-up seeds and registers")
    args = parser.parse_args()

    if not args.startup_only:
        if not args.thumbnailer:
            parser.error("--thumbnailer is needed")
        if os.geteuid() != 0 and not os.access(os.path.dirname(INSTALLED), os.W_OK):
            print("SKIP: cannot install the thumbnailer under /usr/local/bin (not root)")
            return SKIP
        if shutil.which("bwrap") is None:
            print("SKIP: bubblewrap is not installed")
            return SKIP

    scratch = tempfile.mkdtemp(prefix="vorla-gnome-")
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
        "VORLA_NONINTERACTIVE": "1",
    })
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)

    backup = None
    installed = False
    try:
        # 1. The program's start-up, on its own.
        run = subprocess.run([args.probe], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            fail("start-up failed (%d): %s %s" % (run.returncode, run.stdout, run.stderr))
        user = os.path.join(home, "Vorla3D")  # no documents folder: the home folder
        if "user=%s\n" % user not in run.stdout:
            fail("unexpected user data folder: " + run.stdout)
        for name in ("Version 4.0.09.ver", "baselights/default.JPG", "maps/defaultvorla.jpg"):
            if not os.path.isfile(os.path.join(user, name)):
                fail("start-up did not seed " + name)
        data_home = env["XDG_DATA_HOME"]
        for name in ("mime/packages/vorla3d.xml", "applications/vorla3d.desktop", "thumbnailers/vorla.thumbnailer"):
            if not os.path.isfile(os.path.join(data_home, name)):
                fail("start-up did not register " + name)
        with open(os.path.join(data_home, "applications", "vorla3d.desktop")) as f:
            if '\nExec="%s" %%f\n' % os.path.realpath(args.probe) not in f.read():
                fail("the desktop entry does not start the program by its quoted path")
        with open(os.path.join(data_home, "mime", "globs2")) as f:
            if MIME_TYPE + ":*.vrl" not in f.read():
                fail("the MIME database was not updated")
        # A second start copies nothing: a file changed since stays as it is.
        changed = os.path.join(user, "maps", "white.jpg")
        with open(changed, "wb") as f:
            f.write(b"mine")
        run = subprocess.run([args.probe], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            fail("second start failed: " + run.stderr)
        with open(changed, "rb") as f:
            if f.read() != b"mine":
                fail("a second start copied the user data again")
        if args.startup_only:
            print("PASS")
            return 0

        # 2. The thumbnailer where the sandbox sees it.
        if os.path.lexists(INSTALLED):
            backup = INSTALLED + ".vorla-test-backup"
            shutil.move(INSTALLED, backup)
        installed = True
        shutil.copy2(args.thumbnailer, INSTALLED)
        os.chmod(INSTALLED, 0o755)

        # 3. Model files: top half red, bottom half blue; and one that is not a model.
        red, blue = (255, 0, 0), (0, 0, 255)
        rows = [[red] * 96 for _ in range(48)] + [[blue] * 96 for _ in range(48)]
        files = os.path.join(scratch, "files")
        os.makedirs(files)
        model = os.path.join(files, "red over blue.vrl")
        with open(model, "wb") as f:
            f.write(model_file(rows))
        unnamed = os.path.join(files, "model-without-extension")
        shutil.copy(model, unnamed)
        damaged = os.path.join(files, "damaged.vrl")
        with open(damaged, "wb") as f:
            f.write(b"Vorl" + b"\xff" * 40)

        # 4. The client, in a process that sees only the scratch folders.
        client = subprocess.run([sys.executable, "-c", CLIENT, model, unnamed, damaged],
                                env=env, capture_output=True, text=True, timeout=120)
        sys.stdout.write(client.stdout)
        sys.stderr.write(client.stderr)
        if client.returncode != 0:
            fail("the thumbnail factory client failed")
        print("PASS")
        return 0
    finally:
        # Only what this run put there is taken away.
        if installed and os.path.lexists(INSTALLED):
            os.remove(INSTALLED)
        if backup:
            shutil.move(backup, INSTALLED)
        shutil.rmtree(scratch, ignore_errors=True)


CLIENT = r'''
import sys
import gi
gi.require_version("GnomeDesktop", "3.0")
from gi.repository import Gio, GnomeDesktop

MIME_TYPE = "application/x-vorla3d-model"
model, unnamed, damaged = sys.argv[1:4]

def content_type(path):
    info = Gio.File.new_for_path(path).query_info("standard::content-type,time::modified", 0, None)
    return info.get_content_type(), info.get_attribute_uint64("time::modified")

def check(condition, message):
    if not condition:
        print("FAIL: " + message, file=sys.stderr)
        sys.exit(1)

ctype, mtime = content_type(model)
check(ctype == MIME_TYPE, "a .vrl file is %s" % ctype)
ctype_unnamed, _ = content_type(unnamed)
check(ctype_unnamed == MIME_TYPE, "the \"Vorl\" bytes give %s" % ctype_unnamed)

factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
uri = Gio.File.new_for_path(model).get_uri()
check(factory.can_thumbnail(uri, ctype, mtime), "the factory knows no thumbnailer for " + ctype)
pixbuf = factory.generate_thumbnail(uri, ctype, None)
check(pixbuf is not None, "no thumbnail")
w, h = pixbuf.get_width(), pixbuf.get_height()
check((w, h) == (128, 128), "thumbnail is %dx%d" % (w, h))
pixels = pixbuf.get_pixels()
stride, channels = pixbuf.get_rowstride(), pixbuf.get_n_channels()
def at(x, y):
    o = y * stride + x * channels
    return tuple(pixels[o:o + 3])
check(at(64, 8) == (255, 0, 0), "top is %s, not red" % (at(64, 8),))
check(at(64, 120) == (0, 0, 255), "bottom is %s, not blue" % (at(64, 120),))
print("thumbnail of %s: %dx%d, top %s, bottom %s" % (model, w, h, at(64, 8), at(64, 120)))

# A damaged model still gets a picture: the default one.
dctype, dmtime = content_type(damaged)
dpix = factory.generate_thumbnail(Gio.File.new_for_path(damaged).get_uri(), dctype, None)
check(dpix is not None and dpix.get_width() == 128, "no default picture for a damaged file")
'''

if __name__ == "__main__":
    sys.exit(main())
