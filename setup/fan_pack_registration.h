#pragma once
// Registers the unpacked fan pack in the game's mods.txt and options.txt
// (append only, each line once), then sets progress 1.0 and the final status.

void register_fan_pack(const char *mods_dir);
