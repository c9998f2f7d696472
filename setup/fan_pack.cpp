#include "fan_pack.h"

#include <SDL3/SDL.h>

#include "fan_pack_registration.h"
#include "folders.h"
#include "job_children.h"
#include "job_lock.h"
#include "layout.h"
#include "paths.h"
#include "process_runner.h"
#include "sha256.h"
#include "status.h"
#include "tar_members.h"

namespace {

constexpr char download_failed[] = "Could not download the fan pack";
constexpr char unpack_failed[] = "Could not unpack the fan pack";

// Listed sizes come from a text file: add them as two's complement so a
// silly list cannot overflow into undefined behaviour.
int64_t add_sizes(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Sizes adding up to 0 or less give no finite fraction; the bar then keeps
// what it showed rather than jumping to infinity or NaN.
void show_download_progress(int64_t bytes, double total_size)
{
    if (total_size > 0)
        set_progress(static_cast<double>(bytes) * 0.8 / total_size);
}

// The name is joined to mods: a separator or a dot name would let curl,
// the unpacking and the deletion reach outside it.
bool is_plain_file_name(const char *name)
{
    if (name[0] == '\0' || SDL_strcmp(name, ".") == 0 || SDL_strcmp(name, "..") == 0)
        return false;
    for (const char *c = name; *c; ++c)
        if (is_path_separator(*c))
            return false;
    return true;
}

// Watches a running download for a server that stops sending or never stops.
struct DownloadWatch {
    int64_t size_limit;
    int64_t last_size = -1;  // -1 until the file is there
    Uint64 last_change_ms;
    enum { going, stalled, too_large } state = going;
};

DownloadWatch watch_download(int64_t listed_bytes)
{
    const int64_t listed = listed_bytes > 0 ? listed_bytes : 0;
    const int64_t extra = download_limits.extra_bytes;
    const int64_t limit = listed > (INT64_MAX - extra) / 2 ? INT64_MAX : 2 * listed + extra;
    return {.size_limit = limit, .last_change_ms = SDL_GetTicks()};
}

// size: the archive's size on disk, -1 while it is missing. True when curl must be ended.
bool download_must_end(DownloadWatch &watch, int64_t size)
{
    const Uint64 now = SDL_GetTicks();
    if (size != watch.last_size) {
        watch.last_size = size;
        watch.last_change_ms = now;
    }
    if (size > watch.size_limit)
        watch.state = DownloadWatch::too_large;
    else if (now - watch.last_change_ms >= static_cast<Uint64>(download_limits.stall_seconds) * 1000)
        watch.state = DownloadWatch::stalled;
    return watch.state != DownloadWatch::going;
}

// Ends curl, removes what it wrote, and fails with the reason.
int end_download(SDL_Process *curl, const char *archive_path, const DownloadWatch &watch)
{
    kill_job_child(curl);
    wait_job_child(curl, true, nullptr);
    destroy_job_child(curl);
    SDL_RemovePath(archive_path);
    const char *slash = SDL_strrchr(archive_path, '/');
    const char *name = slash ? slash + 1 : archive_path;
    char detail[256];
    if (watch.state == DownloadWatch::too_large)
        SDL_snprintf(detail, sizeof detail, "larger than listed: %s", name);
    else
        SDL_snprintf(detail, sizeof detail, "no data for %d s: %s", download_limits.stall_seconds, name);
    set_status(download_failed, detail);
    return 0;
}

} // namespace

DownloadLimits download_limits = {.stall_seconds = 60, .extra_bytes = int64_t{64} << 20};

void read_fan_pack_list(char *text, FanPackList *list)
{
    SDL_zerop(list);
    char *state = nullptr;
    for (char *line = SDL_strtok_r(text, "\r\n", &state); line && list->entry_count < 16;
         line = SDL_strtok_r(nullptr, "\r\n", &state)) {
        if (SDL_strncmp(line, "url ", 4) == 0) {
            SDL_strlcpy(list->base_url, line + 4, sizeof list->base_url);
            continue;
        }
        FanPackEntry *entry = &list->entries[list->entry_count];
        long long size = 0;
        if (SDL_sscanf(line, "%64s %lld %127s", entry->digest, &size, entry->archive_name) == 3) {
            entry->size_bytes = size;
            ++list->entry_count;
        }
    }
}

int download_archive(const char *archive_path, const char *archive_url, int64_t listed_bytes, int64_t done_bytes,
                     double total_size)
{
    // An argument vector, never a shell: names and base come from the
    // bundle's list and must reach curl exactly as written.
    const char *const args[] = {"curl", "-fsSL", "--retry", "3", "-o", archive_path, archive_url, nullptr};
    SDL_Process *curl = start_captured_process(args);
    if (!curl) {
        set_status("Could not download", "curl is needed to fetch the fan pack");
        return 0;
    }

    // With -sS and -o curl writes only its few error lines to the pipe, so
    // it cannot fill while we poll the file instead of draining.
    int exit_code = -1;
    DownloadWatch watch = watch_download(listed_bytes);
    while (!wait_job_child(curl, false, &exit_code)) {
        SDL_PathInfo info;
        const bool present = SDL_GetPathInfo(archive_path, &info);
        if (present)
            show_download_progress(add_sizes(static_cast<int64_t>(info.size), done_bytes), total_size);
        if (download_must_end(watch, present ? static_cast<int64_t>(info.size) : -1))
            return end_download(curl, archive_path, watch);
        SDL_Delay(200);
    }
    // curl was reaped through the record above, so this only reads its output.
    char *output = static_cast<char *>(SDL_ReadProcess(curl, nullptr, nullptr));
    destroy_job_child(curl);

    if (exit_code != 0) {
        set_status(download_failed, output ? output : "");
        SDL_free(output);
        return 0;
    }
    SDL_free(output);
    return 1;
}

int run_fan_pack_job()
{
    PathBuffer list_path;
    if (!join_path(list_path, bundle_dir, bundle_files::fan_pack_list))
        return fail_path_too_long("The fan pack's list is missing from this download", list_path);
    char *text = static_cast<char *>(SDL_LoadFile(list_path, nullptr));
    if (!text) {
        set_status("The fan pack's list is missing from this download", "");
        return 0;
    }
    FanPackList list;
    read_fan_pack_list(text, &list);
    SDL_free(text);
    for (int i = 0; i < list.entry_count; ++i) {
        if (!is_plain_file_name(list.entries[i].archive_name)) {
            char detail[256];
            SDL_snprintf(detail, sizeof detail, "not a plain file name: %s", list.entries[i].archive_name);
            set_status(download_failed, detail);
            return 0;
        }
    }

    int64_t listed_bytes = 0;
    for (int i = 0; i < list.entry_count; ++i)
        listed_bytes = add_sizes(listed_bytes, list.entries[i].size_bytes);
    const double total_size = static_cast<double>(listed_bytes);

    PathBuffer mods_dir;
    if (!join_path(mods_dir, user_dir, user_files::mods))
        return fail_path_too_long(download_failed, mods_dir);
    create_dirs(mods_dir);

    int64_t done_bytes = 0;
    for (int i = 0; i < list.entry_count; ++i) {
        const FanPackEntry &entry = list.entries[i];
        PathJoins joins;
        PathBuffer archive_path;
        char archive_url[1024];
        joins.join(archive_path, mods_dir, entry.archive_name);
        joins.join(archive_url, list.base_url, entry.archive_name);
        if (joins.cut)
            return fail_path_too_long(download_failed, joins.cut);
        char download_label[256];
        SDL_snprintf(download_label, sizeof download_label, "%s (%lld MB)", entry.archive_name,
                     static_cast<long long>(entry.size_bytes >> 20));

        set_status("Downloading the fan cars and maps", download_label);
        // curl's -o follows a link it finds there: whatever an earlier run
        // or archive left at this name goes first, links unfollowed.
        remove_tree(archive_path);
        if (!download_archive(archive_path, archive_url, entry.size_bytes, done_bytes, total_size))
            return 0;

        set_status("Checking the download", entry.archive_name);
        DigestHex computed;
        if (!sha256_file(archive_path, computed) || SDL_strcmp(computed, entry.digest) != 0) {
            set_status("The download was damaged", entry.archive_name);
            return 0;
        }

        set_status("Unpacking", entry.archive_name);
        // A link unpacked into mods would let the next archive write
        // through it, anywhere: only files and folders inside mods go in.
        char member[1024];
        const int members = check_tar_members(archive_path, member, sizeof member);
        if (members != 1) {
            char detail[1200];
            if (members == 0)
                SDL_snprintf(detail, sizeof detail, "%s: refused member %s", entry.archive_name, member);
            else
                SDL_snprintf(detail, sizeof detail, "%s: not a plain tar archive", entry.archive_name);
            set_status(unpack_failed, detail);
            return 0;
        }
        const char *const tar_args[] = {"tar", "-xf", archive_path, "-C", mods_dir, nullptr};
        if (run_logged_process(tar_args) != 0) {
            set_status(unpack_failed, error_detail);
            return 0;
        }
        SDL_RemovePath(archive_path);

        done_bytes = add_sizes(done_bytes, entry.size_bytes);
        show_download_progress(done_bytes, total_size);
    }

    register_fan_pack(mods_dir);
    return 1;
}

int SDLCALL fan_pack_thread(void *)
{
    finish_job(run_holding_job_lock(run_fan_pack_job));
    return 0;
}
