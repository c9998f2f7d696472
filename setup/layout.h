#pragma once
// The files and folders the launcher reads and writes, each name spelled
// once: the user folder's relative to user_dir, the bundle's relative to
// bundle_dir, and the two that lie inside a folder of their own.

namespace user_files {
inline constexpr char game[] = "game";                  ///< the checked copy of the game
inline constexpr char game_exe[] = "game/Game.exe";     ///< what the translator reads
inline constexpr char unpack[] = "build/unpack";        ///< the installer's contents, removed after the check
inline constexpr char gen[] = "build/gen";              ///< translated sources
inline constexpr char obj[] = "build/obj";              ///< object files
inline constexpr char zig_cache[] = "build/zig-cache";  ///< the toolchain's caches; named, never created here
inline constexpr char bin[] = "bin";                    ///< the built game and its helper files
inline constexpr char game_program[] = "bin/rallox.exe";
inline constexpr char build_stamp[] = "bin/VERSION";                   ///< version_line of the build in bin
inline constexpr char set_aside_program[] = "bin/rallox.exe.earlier";  ///< the earlier build while the linker runs
inline constexpr char set_aside_stamp[] = "bin/VERSION.earlier";       ///< and its stamp
inline constexpr char setup_log[] = "setup.log";
inline constexpr char job_lock[] = "launcher.lock";  ///< locked while a job runs
inline constexpr char mods[] = "mods";               ///< the unpacked fan pack
inline constexpr char mods_list[] = "mods.txt";
inline constexpr char options[] = "options.txt";
}  // namespace user_files

/// In the user folder's game: the copy there passed the check.
inline constexpr char check_stamp[] = ".gog-checked";
/// In any folder of game: a file being copied, renamed over its listed name
/// once its digest matched. One killed mid-copy is removed by the next check.
inline constexpr char copy_temp[] = ".rallox-copy";
/// In build/gen: the translation's header, held against FUNCS_SHA256.
inline constexpr char generated_header[] = "funcs.h";

namespace bundle_files {
inline constexpr char version[] = "VERSION";
inline constexpr char manifest[] = "builds/gog_1_0.manifest.sha256";
inline constexpr char unpacker[] = "innoextract.exe";
inline constexpr char translator[] = "translate.exe";
inline constexpr char build_description[] = "builds/gog_1_0.py";
inline constexpr char funcs_digest[] = "FUNCS_SHA256";
inline constexpr char toolchain[] = "zig/zig.exe";
inline constexpr char include[] = "include";
inline constexpr char lib[] = "lib";
inline constexpr char runtime_lib[] = "lib/libruntime.a";
inline constexpr char sdl_lib[] = "lib/libSDL3.a";
inline constexpr char ngx_lib[] = "lib/nvsdk_ngx_d.lib";
inline constexpr char freetype_lib[] = "lib/libfreetype.a";
inline constexpr char bin[] = "bin";  ///< helper files copied beside the game
inline constexpr char fan_pack_list[] = "fanpack.txt";
}  // namespace bundle_files
