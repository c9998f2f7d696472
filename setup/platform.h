#pragma once
// The few places where the host platform shows through, one function each.
#include <cstdint>

/// True when path itself is a symbolic link (not followed), also when it is
/// written with trailing separators.
bool path_is_link(const char *path);
/// True when both paths name the same existing file (same device and inode;
/// on Windows the same volume and file index).
bool same_file(const char *a, const char *b);
/// True when the CPU has the x86 SHA extensions (SHA-NI) and SSE4.1.
bool cpu_has_sha_extensions();

/// Clears the read-only attribute of the file at path, unless it is a link.
/// On Windows that attribute stops a file's removal and its replacement, and
/// the system's copy carries it over from the source; on Linux a file's own
/// mode stops neither, and this does nothing.
void clear_read_only(const char *path);

/// An OS lock on a file: a file descriptor here, a HANDLE on Windows.
using LockHandle = intptr_t;
inline constexpr LockHandle no_lock = -1;
/// Opens path (created when missing; a link there is not followed) and takes
/// an exclusive lock on it without waiting. The handle is not inherited by
/// child processes, and the system drops the lock when the process ends,
/// however it ends. Returns the handle, or no_lock with held_elsewhere set
/// when another holder has the lock, cleared when the file cannot be opened.
LockHandle lock_file(const char *path, bool *held_elsewhere);
/// Releases the lock and closes its handle. no_lock is ignored.
void unlock_file(LockHandle lock);

/// From now on every child this process starts, and their own children,
/// can be ended with this process. Windows: they end when this process ends,
/// however it ends (a kill-on-close job object that this process joins), and
/// no child holds on to this process's own standard streams unless its start
/// passes them on; when the job can't be had, children are left as they are.
/// Linux: this process becomes the subreaper of its descendants, so that
/// end_contained_children finds them all, also those whose parent has ended
/// (SDL passes children no other descriptors than their streams). Start-up
/// calls it once, on the main thread, before any child starts.
void contain_child_processes();
/// While outlive is true, children started belong to no such job and run on
/// after this process ends (the game): on Linux this process is no subreaper
/// meanwhile, so the game, whose start leaves it without a parent, goes to
/// init and is no descendant. Main thread only, while no other thread starts
/// children.
void set_children_outlive_launcher(bool outlive);
/// Linux, after contain_child_processes: kills every process descended from
/// this one, and returns once each has ended and been reaped (by its parent,
/// SDL or here). Windows: nothing; the job object ends them when this
/// process ends. Any thread, one at a time.
void end_contained_children();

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
