#include "fan_pack.h"

#include <SDL3/SDL.h>

#include <string>

#include "fan_pack_registration.h"
#include "folders.h"
#include "job_children.h"
#include "job_lock.h"
#include "layout.h"
#include "paths.h"
#include "plain_tree.h"
#include "platform.h"
#include "process_runner.h"
#include "sha256.h"
#include "status.h"

namespace {

constexpr char download_failed[] = "Could not download the fan pack";
constexpr char unpack_failed[] = "Could not unpack the fan pack";
constexpr char list_missing[] = "The fan pack's list is missing from this download";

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

// Why a download was ended before curl ended it.
enum class DownloadEnd { going, stalled, too_large, too_slow };

// Watches a running download for a server that stops sending, never stops,
// or sends too little to ever finish.
struct DownloadWatch {
    int64_t size_limit;      // INT64_MAX when nothing was listed to go by
    int64_t last_size = -1;  // -1 until the file is there
    Uint64 last_change_ms;
    int64_t window_start_size = 0;
    Uint64 window_start_ms;
    int64_t window_bytes = 0;  // what arrived in the last window, once too slow
    DownloadEnd state = DownloadEnd::going;
};

DownloadWatch watch_download(int64_t listed_bytes)
{
    // A list may give 0 for a size it doesn't know: then only time limits hold.
    const int64_t extra = download_limits.extra_bytes;
    int64_t limit = INT64_MAX;
    if (listed_bytes > 0 && listed_bytes <= (INT64_MAX - extra) / 2)
        limit = 2 * listed_bytes + extra;
    const Uint64 now = SDL_GetTicks();
    return {.size_limit = limit, .last_change_ms = now, .window_start_ms = now};
}

Uint64 milliseconds(int seconds) { return static_cast<Uint64>(seconds) * 1000; }

// A few bytes now and then restart the stall limit each time: the floor
// asks for floor_bytes in every window of floor_seconds.
bool below_floor(DownloadWatch &watch, int64_t size, Uint64 now)
{
    if (now - watch.window_start_ms < milliseconds(download_limits.floor_seconds))
        return false;
    const int64_t on_disk = size > 0 ? size : 0;
    const int64_t arrived = on_disk - watch.window_start_size;
    if (arrived < download_limits.floor_bytes) {
        watch.window_bytes = arrived > 0 ? arrived : 0;  // a retry starts the file again
        return true;
    }
    watch.window_start_size = on_disk;
    watch.window_start_ms = now;
    return false;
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
        watch.state = DownloadEnd::too_large;
    else if (now - watch.last_change_ms >= milliseconds(download_limits.stall_seconds))
        watch.state = DownloadEnd::stalled;
    else if (below_floor(watch, size, now))
        watch.state = DownloadEnd::too_slow;
    return watch.state != DownloadEnd::going;
}

// Ends curl and fails with the reason. What curl wrote stays, as after any
// failed download; the next run removes it before it downloads again.
int end_download(SDL_Process *curl, const char *name, const DownloadWatch &watch)
{
    kill_job_child(curl);
    wait_job_child(curl, true, nullptr);
    destroy_job_child(curl);
    char detail[256];
    if (watch.state == DownloadEnd::too_large)
        SDL_snprintf(detail, sizeof detail, "larger than listed: %s", name);
    else if (watch.state == DownloadEnd::too_slow)
        SDL_snprintf(detail, sizeof detail, "too slow: %lld bytes in %d s: %s",
                     static_cast<long long>(watch.window_bytes), download_limits.floor_seconds, name);
    else
        SDL_snprintf(detail, sizeof detail, "no data for %d s: %s", download_limits.stall_seconds, name);
    set_status(download_failed, detail);
    return 0;
}

// Walks mods for anything but files and folders, which tar would write
// through or which the archive just unpacked should not have made. Before
// the downloads (archive_name null) nothing is removed; after an archive's
// tar run what is not plain is removed. 1 when mods holds only files and
// folders, else 0 with the failure status set.
int mods_is_plain(const char *mods_dir, const char *title, const char *archive_name)
{
    const bool after_tar = archive_name != nullptr;
    const TreeCheck check = check_plain_tree(mods_dir, user_files::mods, after_tar);
    if (check.state == TreeState::plain)
        return 1;
    std::string detail = after_tar ? std::string(archive_name) + ": " : "";
    if (check.state == TreeState::not_plain)
        detail += "not a plain file or folder: ";
    else if (check.state == TreeState::not_removed)
        detail += "cannot be removed: ";
    else
        detail += "cannot be checked: ";
    detail += check.first;
    set_status(title, detail.c_str());
    return 0;
}

}  // namespace

DownloadLimits download_limits = {
    .stall_seconds = 60, .extra_bytes = int64_t{64} << 20, .floor_bytes = int64_t{64} << 10, .floor_seconds = 120};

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

int download_archive(const char *mods_dir, const char *archive_name, const char *archive_url, int64_t listed_bytes,
                     int64_t done_bytes, double total_size)
{
    PathBuffer archive_path, curl_path;
    if (!join_path(archive_path, mods_dir, archive_name))
        return fail_path_too_long(download_failed, archive_path);
    // An argument vector, never a shell: names and base come from the
    // bundle's list and must reach curl exactly as written. curl runs in
    // mods and gets the archive's bare name: the system's curl reads its
    // arguments through the ANSI code page, which may lack letters of the
    // user folder's path.
    const bool found = find_system_program("curl", curl_path, sizeof curl_path);
    const char *const args[] = {curl_path, "-fsSL", "--retry", "3", "-o", archive_name, archive_url, nullptr};
    SDL_Process *curl = found ? start_captured_process(args, mods_dir) : nullptr;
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
            return end_download(curl, archive_name, watch);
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

namespace {

// Reads the bundle's list and checks its archive names. 1 with list
// filled, else 0 with the failure status set.
int load_fan_pack_list(FanPackList &list)
{
    PathBuffer list_path;
    if (!join_path(list_path, bundle_dir, bundle_files::fan_pack_list))
        return fail_path_too_long(list_missing, list_path);
    char *text = static_cast<char *>(SDL_LoadFile(list_path, nullptr));
    if (!text) {
        set_status(list_missing, "");
        return 0;
    }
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
    return 1;
}

// Where one run unpacks and how far it has come.
struct FanPackRun {
    PathBuffer mods_dir;
    double total_size;       // the listed sizes' sum
    int64_t done_bytes = 0;  // the listed sizes of the archives unpacked so far
};

int check_download(const char *archive_path, const FanPackEntry &entry)
{
    set_status("Checking the download", entry.archive_name);
    DigestHex computed;
    if (!sha256_file(archive_path, computed) || SDL_strcmp(computed, entry.digest) != 0) {
        set_status("The download was damaged", entry.archive_name);
        return 0;
    }
    return 1;
}

int unpack_archive(const FanPackRun &run, const FanPackEntry &entry)
{
    set_status("Unpacking", entry.archive_name);
    // In mods with relative paths, as curl: the system's tar reads its
    // arguments through the ANSI code page.
    PathBuffer tar_path;
    if (!find_system_program("tar", tar_path, sizeof tar_path)) {
        set_status(unpack_failed, "cannot start tar: not found on the search path");
        return 0;
    }
    const char *const tar_args[] = {tar_path, "-xf", entry.archive_name, "-C", ".", nullptr};
    const int tar_exit = run_logged_process(tar_args, run.mods_dir);
    // Also after a failed run: tar leaves what it made before it failed.
    if (!mods_is_plain(run.mods_dir, unpack_failed, entry.archive_name))
        return 0;
    if (tar_exit != 0) {
        set_status(unpack_failed, error_detail);
        return 0;
    }
    return 1;
}

// Removes what stands at the archive's path: before the download (an old
// download, or a folder of that name) and once it is unpacked. 1 when
// nothing is left there, else 0 with the failure status set.
int remove_archive(const char *archive_path, const FanPackEntry &entry, bool unpacked)
{
    if (remove_tree(archive_path))
        return 1;
    std::string detail = unpacked ? std::string(entry.archive_name) + ": " : "";
    detail += std::string("cannot be removed: ") + user_files::mods + "/" + entry.archive_name;
    set_status(unpacked ? unpack_failed : download_failed, detail.c_str());
    return 0;
}

// One archive: downloaded, checked, unpacked and deleted.
int fetch_and_unpack(FanPackRun &run, const FanPackEntry &entry, const char *base_url)
{
    PathJoins joins;
    PathBuffer archive_path;
    char archive_url[1024];
    joins.join(archive_path, run.mods_dir, entry.archive_name);
    joins.join(archive_url, base_url, entry.archive_name);
    if (joins.cut)
        return fail_path_too_long(download_failed, joins.cut);
    char download_label[256];
    SDL_snprintf(download_label, sizeof download_label, "%s (%lld MB)", entry.archive_name,
                 static_cast<long long>(entry.size_bytes >> 20));

    set_status("Downloading the fan cars and maps", download_label);
    // An old download or a folder of that name may stand there (links
    // can't: mods holds none): whatever it is goes first.
    if (!remove_archive(archive_path, entry, false) ||
        !download_archive(run.mods_dir, entry.archive_name, archive_url, entry.size_bytes, run.done_bytes,
                          run.total_size) ||
        !check_download(archive_path, entry) || !unpack_archive(run, entry) ||
        !remove_archive(archive_path, entry, true))
        return 0;

    run.done_bytes = add_sizes(run.done_bytes, entry.size_bytes);
    show_download_progress(run.done_bytes, run.total_size);
    return 1;
}

}  // namespace

int run_fan_pack_job()
{
    FanPackList list;
    if (!load_fan_pack_list(list))
        return 0;

    FanPackRun run;
    int64_t listed_bytes = 0;
    for (int i = 0; i < list.entry_count; ++i)
        listed_bytes = add_sizes(listed_bytes, list.entries[i].size_bytes);
    run.total_size = static_cast<double>(listed_bytes);

    if (!join_path(run.mods_dir, user_dir, user_files::mods))
        return fail_path_too_long(download_failed, run.mods_dir);
    create_dirs(run.mods_dir);
    // tar writes through a link it finds in mods, wherever it points: the
    // job runs only over files and folders, and leaves nothing else there.
    if (!mods_is_plain(run.mods_dir, download_failed, nullptr))
        return 0;

    for (int i = 0; i < list.entry_count; ++i)
        if (!fetch_and_unpack(run, list.entries[i], list.base_url))
            return 0;

    register_fan_pack(run.mods_dir);
    return 1;
}

int SDLCALL fan_pack_thread(void *)
{
    finish_job(run_holding_job_lock(run_fan_pack_job));
    return 0;
}
