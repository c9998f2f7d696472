"""Writes a tar archive of members described on the command line, of any
kind and with any name, with nothing taken from the disk:

    make_tar.py OUT FORMAT MEMBER...

FORMAT is gnu, pax or ustar, with "+gz" to compress the archive. A MEMBER is
KIND:NAME[:VALUE] with KIND one of file (VALUE: content), dir, symlink and
hardlink (VALUE: target), chardev, fifo, paxpath (a file named NAME in its
header whose pax header says VALUE), or garbage (512 bytes that are no
header; NAME ignored)."""
import io
import sys
import tarfile

FORMATS = {"gnu": tarfile.GNU_FORMAT, "pax": tarfile.PAX_FORMAT, "ustar": tarfile.USTAR_FORMAT}


def member_bytes(description, fmt):
    kind, name, value = (description.split(":", 2) + [""])[:3]
    if kind == "garbage":
        return b"\x01garbage" * 64
    info = tarfile.TarInfo(name)
    info.mtime = 1
    data = b""
    if kind == "file":
        data = value.encode()
    elif kind == "dir":
        info.type = tarfile.DIRTYPE
    elif kind == "symlink":
        info.type, info.linkname = tarfile.SYMTYPE, value
    elif kind == "hardlink":
        info.type, info.linkname = tarfile.LNKTYPE, value
    elif kind == "chardev":
        info.type, info.devmajor, info.devminor = tarfile.CHRTYPE, 1, 3
    elif kind == "fifo":
        info.type = tarfile.FIFOTYPE
    elif kind == "paxpath":
        info.pax_headers = {"path": value}
    else:
        raise SystemExit("unknown member kind: " + kind)
    info.size = len(data)
    block = info.tobuf(fmt, "utf-8", "surrogateescape")
    padding = b"\0" * (-len(data) % 512)
    return block + data + padding


def main():
    out, fmt_name, *members = sys.argv[1:]
    gz = fmt_name.endswith("+gz")
    fmt = FORMATS[fmt_name.removesuffix("+gz")]
    body = b"".join(member_bytes(m, fmt) for m in members) + b"\0" * 1024
    if gz:
        import gzip
        body = gzip.compress(body)
    with open(out, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
