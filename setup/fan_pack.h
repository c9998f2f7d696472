#pragma once
// Fan-pack job: reads the bundle's fanpack.txt, downloads each archive with
// curl into <user_dir>/mods, checks its digest, unpacks it with tar, deletes
// it, and registers the pack. Reports only through status.
#include <SDL3/SDL_stdinc.h>
#include <cstdint>
#include "roots.h"

struct FanPackEntry {
    DigestHex digest;
    int64_t size_bytes;
    char archive_name[128];
};

struct FanPackList {
    char base_url[512];
    FanPackEntry entries[16];
    int entry_count;
};

/// Worker-thread body: runs the job, then writes ok and done.
int SDLCALL fan_pack_thread(void *data);
/// 1 when every archive was fetched, checked, unpacked and the pack registered.
int run_fan_pack_job();
/// Fills list from the loaded text of fanpack.txt (the text is cut up in place).
void read_fan_pack_list(char *text, FanPackList *list);
/// Fetches one archive with curl into archive_path; 1 on exit code 0, else 0
/// with the failure status set.
int download_archive(const char *archive_path, const char *archive_url, int64_t done_bytes, double total_size);
