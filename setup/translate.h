#pragma once
// Translation stage: empties build/gen (creating it when missing), creates
// build/obj and bin, points the toolchain caches (ZIG_GLOBAL_CACHE_DIR,
// ZIG_LOCAL_CACHE_DIR) at <user_dir>/build/zig-cache in the process
// environment, and runs the bundle's translate.exe on
// <user_dir>/game/Game.exe. Job thread only.

/// 1 when the translator exited with 0, else 0 with "Translating failed" set
/// (detail "path too long: ..." when a path does not fit; nothing is touched then).
int translate_game();
/// 1 when the bundle has no FUNCS_SHA256 or build/gen/funcs.h matches its
/// first 64 characters; else 0 with the mismatch status set (also, with the
/// detail "path too long: ...", when a path does not fit).
int check_translation();
