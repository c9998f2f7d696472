#pragma once
// Reads the member headers of a tar archive (ustar, with GNU long names and
// pax extended headers) to learn, before tar unpacks it, whether every
// member stays inside the folder it is unpacked into. Reads only the
// headers: the members' data is skipped. Any thread.
#include <cstddef>

/// 1 when every member tar could unpack is a regular file or a folder whose
/// name is relative ('/' or '\' first, or a drive "X:", is not) and has no
/// ".." component between '/' or '\' separators, with no link name. Every
/// block tar could take for a header is read as one, also behind a damaged
/// block or the end marker, since GNU tar reads on past a damaged block.
/// 0 with the first refused member's name in member (capacity bytes, cut to
/// fit): a link, a device, a FIFO or any other kind, or a name as above.
/// -1 when the archive does not begin as a plain tar archive (compressed,
/// another format, or damaged), whose members cannot be seen this way: tar
/// would decompress or guess. A file that cannot be read, or an empty one,
/// gives 1: tar then fails on it by itself.
int check_tar_members(const char *archive_path, char *member, size_t capacity);
