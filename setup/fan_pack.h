#pragma once
// Fan-pack job: reads the bundle's fanpack.txt, downloads each archive with
// curl into <user_dir>/mods, checks its digest, unpacks it with tar, deletes
// it, and registers the pack. Reports only through status. Runs on the job's
// thread (the worker, or the main thread in a headless run).
#include "roots.h"
#include <SDL3/SDL_stdinc.h>
#include <cstdint>

struct FanPackEntry {
    DigestHex digest;        ///< expected SHA-256, compared byte for byte
    int64_t size_bytes;      ///< as listed; weighs the progress and the label
    char archive_name[128];  ///< name below the base and in mods
};

struct FanPackList {
    char base_url[512];  ///< rest of the last "url " line read, or empty
    FanPackEntry entries[16];
    int entry_count;
};

/// Bounds of one download. curl is ended and the download failed when the
/// archive has not changed for stall_seconds ("no data for N s: <archive>"),
/// has grown beyond twice its listed size plus extra_bytes ("larger than
/// listed: <archive>"; only when the listed size is above 0), or has grown
/// by fewer than floor_bytes in the last floor_seconds ("too slow: N bytes
/// in S s: <archive>"), so that no server can hold the job for long or fill
/// the disk beyond what was listed. What curl wrote stays in mods. 60 s,
/// 64 MiB, and 64 KiB in 120 s; tests shorten them.
struct DownloadLimits {
    int stall_seconds;
    int64_t extra_bytes;
    int64_t floor_bytes;
    int floor_seconds;
};
extern DownloadLimits download_limits;

/// Worker-thread body (data ignored): runs the job under the user folder's
/// job lock (job_lock.h), then writes ok and done.
int SDLCALL fan_pack_thread(void *data);
/// 1 when every archive was fetched, checked, unpacked and the pack registered
/// (also for a list without entries); 0 after setting the failure status.
/// curl and tar are the system's own (find_system_program), run in mods and
/// given the archive by its name alone: "tar -xf <archive> -C .".
/// Archive names must be plain file names (not empty, "." or "..", without
/// '/' or '\'), else the job fails before any download. mods must hold only
/// regular files and folders (it may itself be a link), else the job fails
/// before any download ("not a plain file or folder: mods/...", or "cannot
/// be checked: mods/..." for a folder it can't list), removing nothing.
/// Each walk of mods first gives its owner's rights back to mods and every
/// folder below it. Whatever stands at an archive's path is removed before
/// curl writes it. After each tar run (whatever tar's exit code) mods is
/// walked again: what is not a regular file or folder is removed, never
/// followed, and the job fails with "Could not unpack the fan pack" and
/// "<archive>: " before such a detail ("cannot be removed: mods/..." for an
/// entry whose removal failed). Then the archive is removed; a removal of
/// what stands at its path that fails fails the job ("cannot be removed:
/// mods/<archive>"), so a run that succeeds leaves no archive behind.
/// Progress fills 0..0.8 by listed sizes, then 1.0 at the registration; when
/// the sizes add up to 0 or less no progress is written before that. A path
/// that does not fit fails with the stage's title and "path too long: ...".
int run_fan_pack_job();
/// Fills list from the loaded text of fanpack.txt (cut up in place): "url "
/// lines set the base (the later wins), "%64s %lld %127s" lines are entries,
/// anything else is ignored; reading stops at the 16th entry.
void read_fan_pack_list(char *text, FanPackList *list);
/// Fetches one archive with the system's curl (no shell), run in mods_dir,
/// into <mods_dir>/<archive_name>, polling every 200 ms, showing the growing
/// file as progress and ending curl within download_limits (listed_bytes:
/// the entry's listed size). 1 on exit code 0, else 0 with the failure
/// status set. curl's run is not logged to setup.log.
int download_archive(const char *mods_dir, const char *archive_name, const char *archive_url, int64_t listed_bytes,
                     int64_t done_bytes, double total_size);
