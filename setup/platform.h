#pragma once
// The few places where the host platform shows through, one function each.
#include <cstddef>
#include <cstdint>

/// True when path itself is a symbolic link (not followed), also when it is
/// written with trailing separators. On Windows: a reparse point that names
/// another entry (a symbolic link, a junction), or one whose kind can't be
/// read (as Wine shows links); other reparse points (cloud files, deduplicated
/// files, app aliases) are the entry itself.
bool path_is_link(const char *path);
/// Windows: whether a reparse point with this tag counts as a link for
/// path_is_link: its tag says it names another entry, or it is 0 (unknown).
bool reparse_tag_is_link(uint32_t tag);
/// True when both paths name the same existing file (same device and inode;
/// on Windows the same volume and 128-bit file id where the volume has them,
/// as ReFS's 64-bit file index is not unique, else the same volume and index).
bool same_file(const char *a, const char *b);
/// The separator that joins a name below folder: '/', which the system takes
/// everywhere, except below a Windows path written \\?\..., which the
/// system takes as it stands, so that only '\' separates its parts there.
char separator_below(const char *folder);
/// Windows: true when the system cannot start the program at path because
/// its full path is 260 UTF-16 units or longer (a \\?\ prefix aside), which
/// neither that prefix nor a long-path manifest lifts for a program start.
/// Linux: false.
bool too_long_to_start(const char *program);
/// How a program that ended with exit_code (as SDL_WaitProcess gives it)
/// ended, for a failure's detail: "ended by signal 9 (Killed)" when a
/// signal ended it (Linux), else "exit code N" (hexadecimal on Windows from
/// 0xC0000000 on, the system's status codes). True when a signal ended it.
bool describe_program_end(int exit_code, char *out, size_t capacity);
/// True when the CPU has the x86 SHA extensions (SHA-NI) and SSE4.1.
bool cpu_has_sha_extensions();

/// Clears the read-only attribute of the file or folder at path, unless it
/// is a link.
/// On Windows that attribute stops a file's removal and its replacement, and
/// the system's copy carries it over from the source; on Linux a file's own
/// mode stops neither, and this does nothing.
void clear_read_only(const char *path);
/// Clears what stops a copy from replacing the file at path, unless it is a
/// link: on Windows its read-only, hidden and system attributes, which the
/// system's copy carries over from the source and which make it refuse to
/// write over the file. Nothing on Linux, where SDL's copy keeps no mode.
void make_replaceable(const char *path);

/// Gives the owner of the folder at path (followed when it is a link) back
/// its rights to list it, to enter it and to change what it holds, which an
/// archive's folder modes can take away. Linux: adds u+rwx to its mode.
/// Windows: nothing; a folder's attributes take none of these away. Nothing
/// is reported: a walk that then can't list the folder says so.
void give_owner_folder_rights(const char *path);

/// Writes into out (capacity bytes) the full path of the system's own
/// program name (curl, tar): on Windows name.exe in the system folder, else
/// in the first folder of PATH that holds it; on Linux the first that holds
/// an executable file name (the system's default path when PATH is unset).
/// Only absolute folders count: never the current folder, and never a
/// relative PATH entry, which the system would resolve against the current
/// folder or a child's working folder. False when there is none, or when
/// its path does not fit.
bool find_system_program(const char *name, char *out, size_t capacity);

/// True when this process's standard error is a file or a pipe: not a
/// console or terminal, and not missing.
bool standard_error_is_file_or_pipe();
/// Writes prefix, text and the platform's line end ("\r\n" on Windows, as
/// SDL's log writes a file there, else "\n") to standard error in one write.
/// Nothing is reported.
void write_standard_error_line(const char *prefix, const char *text);

/// An OS lock on a file: a file descriptor here, a HANDLE on Windows.
using LockHandle = intptr_t;
inline constexpr LockHandle no_lock = -1;
enum class LockResult {
    taken,           ///< the lock is ours
    held_elsewhere,  ///< another holder has it
    failed,          ///< the file could not be opened or locked for another reason
};
/// Opens path (created when missing; a link there is not followed) and takes
/// an exclusive lock on it without waiting. The handle is not inherited by
/// child processes, and the system drops the lock when the process ends,
/// however it ends. *lock receives the handle when taken, else no_lock;
/// when failed, reason (capacity bytes) receives the system's error text.
LockResult lock_file(const char *path, LockHandle *lock, char *reason, size_t capacity);
/// Releases the lock and closes its handle. no_lock is ignored.
void unlock_file(LockHandle lock);

/// From now on every child this process starts, and their own children,
/// can be ended with this process. Windows: they end when this process ends,
/// however it ends (a kill-on-close job object that this process joins), and
/// no child holds on to this process's own standard streams unless its start
/// passes them on; when the job can't be had, children are left as they are.
/// Linux: this process becomes the subreaper of its descendants, so that
/// end_contained_children finds them all, also those whose parent has ended
/// (SDL passes children no other descriptors than their streams). The
/// children it already has (a wrapper's helper started before the exec),
/// what they start, and whatever started before this call are not its own:
/// they are never ended here. Start-up calls it once, on the main thread,
/// before any child starts.
void contain_child_processes();
/// While outlive is true, children started belong to no such job and run on
/// after this process ends (the game): on Linux this process is no subreaper
/// meanwhile, so the game, whose start leaves it without a parent, goes to
/// init and is no descendant. Main thread only, while no other thread starts
/// children.
void set_children_outlive_launcher(bool outlive);
/// Linux, after contain_child_processes: kills every process descended from
/// this one, those not its own aside, and returns once each has ended and
/// been reaped (by its parent, SDL or here). Windows: nothing; the job
/// object ends them when this process ends. Any thread, one at a time.
void end_contained_children();
/// Linux, after contain_child_processes: waits, each by its own pid, for the
/// children that were handed to this process when their parent ended, so
/// that none stays a zombie. Left alone: the pids in owned (count of them),
/// whose owners wait for them, and the children this process had before
/// contain_child_processes. Every other child is taken as handed: call it
/// only while no other code can wait for a child (a job's polls; no dialog
/// is open and no game starts meanwhile). Windows: nothing. One thread at a
/// time, and not with end_contained_children.
void reap_handed_children(const int64_t *owned, size_t count);
/// Linux: before_end runs when the process ends through exit, on the thread
/// that called it, while other threads may still run: a return from main,
/// or exit called by any library (Xlib's, when the display goes away). Main
/// thread, at start-up. Windows: nothing; the job object ends the children
/// however the process ends.
void call_before_exit(void (*before_end)());

/// Linux: a SIGHUP (its terminal closed) from now on only raises the flag
/// that hangup_received reads, as SDL turns SIGTERM and SIGINT into a quit
/// event; a SIGHUP ignored at start stays ignored. Windows has none: nothing.
void quit_on_hangup();
/// True when a SIGHUP came since quit_on_hangup or the last call. Any thread.
bool hangup_received();

/// Linux: a SIGTERM, SIGINT or SIGHUP from now on calls before_end on a
/// thread of its own and then ends the process as that signal would have;
/// a signal ignored at start stays ignored. Main thread, before any other
/// thread starts (they inherit the signals blocked). Windows: nothing; the
/// job object ends the children when this process ends.
void end_after_quit_signals(void (*before_end)());
/// Returns at once unless such a signal has come; then the process ends by
/// that signal once before_end is done, and this never returns. Called
/// before the process ends normally, which would cut that end short.
void wait_for_quit_signal_end();
