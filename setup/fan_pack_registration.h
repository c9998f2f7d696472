#pragma once
// Registers the unpacked fan pack in the game's mods.txt and options.txt
// (append only, each line once), then sets progress 1.0 and the final status.

/// Appends to <user_dir>/mods.txt the header (only when the file could not be
/// loaded) and the lines "cars <mods_dir>/Cars" and "maps <mods_dir>/Maps"
/// (joined by join_path: '\' below a \\?\ root) that its text does not
/// already contain (substring test over all its bytes, NULs included, line
/// feed included); a line feed goes first when the text does not end with one.
/// Appends "\nmods = on\n" to <user_dir>/options.txt unless it contains
/// "\nmods = on". Never fails: a file that cannot be opened is skipped.
/// Runs on the fan-pack job's thread.
void register_fan_pack(const char *mods_dir);
