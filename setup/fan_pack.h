#pragma once
// Fan-pack job: reads the bundle's fanpack.txt, downloads each archive with
// curl into <user_dir>/mods, checks its digest, unpacks it with tar, deletes
// it, and registers the pack. Reports only through status. Runs on the job's
// thread (the worker, or the main thread in a headless run).
#include <SDL3/SDL_stdinc.h>
#include <cstdint>
#include "roots.h"

struct FanPackEntry {
    DigestHex digest;            ///< expected SHA-256, compared byte for byte
    int64_t size_bytes;          ///< as listed; weighs the progress and the label
    char archive_name[128];      ///< name below the base and in mods
};

struct FanPackList {
    char base_url[512];          ///< rest of the last "url " line read, or empty
    FanPackEntry entries[16];
    int entry_count;
};

/// Bounds of one download. curl is ended, its partial archive removed and
/// the download failed when the archive has not changed for stall_seconds
/// ("no data for N s: <archive>"), or has grown beyond twice its listed size
/// plus extra_bytes ("larger than listed: <archive>"), so that a server that
/// stops sending cannot hold the job and one that never stops cannot fill
/// the disk. 60 s and 64 MiB; tests shorten them.
struct DownloadLimits {
    int stall_seconds;
    int64_t extra_bytes;
};
extern DownloadLimits download_limits;

/// Worker-thread body (data ignored): runs the job under the user folder's
/// job lock (job_lock.h), then writes ok and done.
int SDLCALL fan_pack_thread(void *data);
/// 1 when every archive was fetched, checked, unpacked and the pack registered
/// (also for a list without entries); 0 after setting the failure status.
/// Archive names must be plain file names (not empty, "." or "..", without
/// '/' or '\'), else the job fails before any download. Whatever stands at
/// an archive's path is removed (links unfollowed) before curl writes it,
/// and an archive is unpacked only when check_tar_members accepts it.
/// Progress fills 0..0.8 by listed sizes, then 1.0 at the registration; when
/// the sizes add up to 0 or less no progress is written before that. A path
/// that does not fit fails with the stage's title and "path too long: ...".
int run_fan_pack_job();
/// Fills list from the loaded text of fanpack.txt (cut up in place): "url "
/// lines set the base (the later wins), "%64s %lld %127s" lines are entries,
/// anything else is ignored; reading stops at the 16th entry.
void read_fan_pack_list(char *text, FanPackList *list);
/// Fetches one archive with curl (no shell) into archive_path, polling every
/// 200 ms, showing the growing file as progress and ending curl within
/// download_limits (listed_bytes: the entry's listed size). 1 on exit code 0,
/// else 0 with the failure status set. curl's run is not logged to setup.log.
int download_archive(const char *archive_path, const char *archive_url, int64_t listed_bytes, int64_t done_bytes,
                     double total_size);
