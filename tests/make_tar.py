"""Writes a tar archive of members described on the command line, of any
kind and with any name, with nothing taken from the disk:

    make_tar.py OUT FORMAT[+FRAMING] MEMBER...

FORMAT is gnu, pax or ustar. FRAMING is gz or xz (compressed), tabsum (each
header's checksum field begins with a tab, which GNU tar skips as blank), or
gzpoly (a gzip stream whose first 512 bytes are also a valid old-style tar
header of an empty file, written byte by byte: the gzip header's extra
field holds the tar header's fields). A MEMBER is KIND:NAME[:VALUE] with
KIND one of file (VALUE: content), dir (VALUE: its octal mode, 755 when
left out), symlink and hardlink (VALUE: target), chardev and fifo."""
import gzip
import lzma
import struct
import sys
import tarfile
import zlib

FORMATS = {"gnu": tarfile.GNU_FORMAT, "pax": tarfile.PAX_FORMAT, "ustar": tarfile.USTAR_FORMAT}
BLOCK = 512
CHECKSUM = slice(148, 156)


def checksum(block):
    """The sum of the header's bytes, its checksum field counted as blanks."""
    return sum(block[: CHECKSUM.start]) + 8 * ord(" ") + sum(block[CHECKSUM.stop : BLOCK])


def member_bytes(description, fmt, tab_checksum):
    kind, name, value = (description.split(":", 2) + [""])[:3]
    info = tarfile.TarInfo(name)
    info.mtime = 1
    data = b""
    if kind == "file":
        data = value.encode()
    elif kind == "dir":
        info.type = tarfile.DIRTYPE
        info.mode = int(value or "755", 8)
    elif kind == "symlink":
        info.type, info.linkname = tarfile.SYMTYPE, value
    elif kind == "hardlink":
        info.type, info.linkname = tarfile.LNKTYPE, value
    elif kind == "chardev":
        info.type, info.devmajor, info.devminor = tarfile.CHRTYPE, 1, 3
    elif kind == "fifo":
        info.type = tarfile.FIFOTYPE
    else:
        raise SystemExit("unknown member kind: " + kind)
    info.size = len(data)
    header = bytearray(info.tobuf(fmt, "utf-8", "surrogateescape"))
    if tab_checksum:
        if len(header) != BLOCK:
            raise SystemExit("tabsum takes members of one header block: " + name)
        header[CHECKSUM] = b"\t%06o\0" % checksum(header)
    return bytes(header) + data + b"\0" * (-len(data) % BLOCK)


def gzip_polyglot(body):
    """A gzip stream of body whose first block also reads as an old-style
    tar header: the name is the gzip magic up to the zero modification time,
    and the gzip header's extra field covers the rest of the block."""
    block = bytearray(BLOCK)
    block[0:4] = b"\x1f\x8b\x08\x04"  # magic, deflate, FEXTRA; mtime 0 ends the tar name
    block[9] = 255  # operating system unknown
    block[10:12] = struct.pack("<H", BLOCK - 12)  # the extra field fills the block
    block[100:108] = b"0000644\0"  # mode
    block[108:116] = b"0000000\0"  # uid
    block[116:124] = b"0000000\0"  # gid
    block[124:136] = b"00000000000\0"  # size
    block[136:148] = b"00000000001\0"  # mtime
    block[156] = ord("0")  # a regular file
    block[CHECKSUM] = b"%06o\0 " % checksum(block)
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = deflate.compress(body) + deflate.flush()
    return bytes(block) + data + struct.pack("<II", zlib.crc32(body), len(body) & 0xFFFFFFFF)


def main():
    out, format_name, *members = sys.argv[1:]
    fmt_name, _, framing = format_name.partition("+")
    fmt = FORMATS[fmt_name]
    body = b"".join(member_bytes(m, fmt, framing == "tabsum") for m in members) + b"\0" * (2 * BLOCK)
    wrap = {"": bytes, "tabsum": bytes, "gz": gzip.compress, "xz": lzma.compress, "gzpoly": gzip_polyglot}
    with open(out, "wb") as f:
        f.write(wrap[framing](body))


if __name__ == "__main__":
    main()
