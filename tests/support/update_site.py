#!/usr/bin/env python3
"""A local update site for tests, on 127.0.0.1 only.

  update_site.py serve DIR PORTFILE SECONDS
      Serves the files under DIR (a missing file answers 404) and writes the
      port it listens on into PORTFILE. Stops by itself after SECONDS, or
      when its standard input closes.
  update_site.py version-file OUT VERSION URL MD5
      Writes a version file; an empty URL or MD5 leaves that element out.
  update_site.py rebuild IN OUT NOTE [FROM TO]
      Copies a release archive and adds the file NOTE (its own name as text)
      to its top folder, so the copy can be told apart once installed. With
      FROM and TO (version texts of one length), the program's built-in
      version FROM becomes TO, so the copy is a newer release that says so.
  update_site.py broken IN OUT KIND VERSION
      Copies a release archive with its program replaced by a script that
      answers --version with VERSION but otherwise, for KIND "segfault",
      dies of a segmentation fault at once or, for "silent", runs on
      without ever starting.
  update_site.py slow IN OUT FILES FROM TO
      As rebuild, with FILES small files added instead of the note, so that
      installing it takes a while.
  update_site.py hostile IN OUT KIND
      Copies a release archive and adds one hostile entry: KIND is "parent"
      (../x), "absolute" (/tmp/...), or "link" (a link leaving the folder).
  update_site.py md5 FILE
"""
import hashlib
import http.server
import io
import os
import sys
import tarfile
import threading


def serve(root, port_file, seconds):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".part", port_file)
    stop = threading.Event()

    def watch_stdin():
        sys.stdin.read()
        stop.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    stop.wait(float(seconds))
    server.shutdown()


def version_file(out, version, url, md5):
    parts = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<xml>", " <version>%s</version>" % version,
             " <code>2</code>", " <name>Presenter</name>", " <time>2026-12-01 10:00</time>"]
    if url:
        parts.append(" <url>%s</url>" % url)
    if md5:
        parts.append(" <md5>%s</md5>" % md5)
    parts.append("</xml>")
    with open(out, "w") as f:
        f.write("\n".join(parts) + "\n")


def copy_with(src, out, extra):
    with tarfile.open(src, "r:gz") as old, tarfile.open(out, "w:gz") as new:
        for member in old.getmembers():
            new.addfile(member, old.extractfile(member) if member.isfile() else None)
        extra(new)


def add_file(archive, name, data):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mode = 0o644
    archive.addfile(info, io.BytesIO(data))


def copy_changing(src, out, change, extra):
    with tarfile.open(src, "r:gz") as old, tarfile.open(out, "w:gz") as new:
        for member in old.getmembers():
            data = old.extractfile(member).read() if member.isfile() else None
            if data is not None:
                data = change(member.name, data)
                member.size = len(data)
            new.addfile(member, io.BytesIO(data) if data is not None else None)
        extra(new)


def version_change(version_from, version_to):
    def change(name, data):
        if name == "Presenter/bin/presenter" and version_from:
            old, new = version_from.encode("utf-16-le"), version_to.encode("utf-16-le")
            if len(old) != len(new) or old not in data:
                raise SystemExit("cannot change the version %s to %s" % (version_from, version_to))
            data = data.replace(old, new)
        return data
    return change


def rebuild(src, out, note, version_from=None, version_to=None):
    copy_changing(src, out, version_change(version_from, version_to),
                  lambda new: add_file(new, "Presenter/" + note, note.encode()))


def broken(src, out, kind, version):
    rest = {"segfault": "kill -SEGV $$", "silent": "exec sleep 600"}[kind]
    script = '#!/bin/sh\n[ "$1" = --version ] && { echo %s; exit 0; }\n%s\n' % (version, rest)

    def change(name, data):
        return script.encode() if name == "Presenter/bin/presenter" else data
    copy_changing(src, out, change, lambda new: None)


def slow(src, out, files, version_from, version_to):
    def extra(new):
        for n in range(int(files)):
            add_file(new, "Presenter/share/slow/%05d" % n, b"x" * 4096)
    copy_changing(src, out, version_change(version_from, version_to), extra)


def hostile(src, out, kind):
    def extra(new):
        if kind == "parent":
            add_file(new, "../x", b"outside")
        elif kind == "absolute":
            add_file(new, "/tmp/presenter-update-site-absolute", b"outside")
        elif kind == "link":
            info = tarfile.TarInfo("Presenter/share/out")
            info.type = tarfile.SYMTYPE
            info.linkname = "../../../.."
            new.addfile(info)
        else:
            raise SystemExit("unknown kind " + kind)
    copy_with(src, out, extra)


def main():
    command = sys.argv[1]
    if command == "serve":
        serve(*sys.argv[2:5])
    elif command == "version-file":
        version_file(*sys.argv[2:6])
    elif command == "rebuild":
        rebuild(*sys.argv[2:7])
    elif command == "broken":
        broken(*sys.argv[2:6])
    elif command == "slow":
        slow(*sys.argv[2:7])
    elif command == "hostile":
        hostile(*sys.argv[2:5])
    elif command == "md5":
        with open(sys.argv[2], "rb") as f:
            print(hashlib.md5(f.read()).hexdigest())
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
