#!/usr/bin/env python3
"""A local update site for tests, on 127.0.0.1 only.

  update_site.py serve DIR PORTFILE SECONDS
      Serves the files under DIR (a missing file answers 404) and writes the
      port it listens on into PORTFILE. Stops by itself after SECONDS, or
      when its standard input closes.
  update_site.py version-file OUT VERSION URL MD5
      Writes a version file; an empty URL or MD5 leaves that element out.
  update_site.py rebuild IN OUT NOTE
      Copies a release archive and adds the file NOTE (its own name as text)
      to its top folder, so the copy can be told apart once installed.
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


def rebuild(src, out, note):
    copy_with(src, out, lambda new: add_file(new, "Presenter/" + note, note.encode()))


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
        rebuild(*sys.argv[2:5])
    elif command == "hostile":
        hostile(*sys.argv[2:5])
    elif command == "md5":
        with open(sys.argv[2], "rb") as f:
            print(hashlib.md5(f.read()).hexdigest())
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
