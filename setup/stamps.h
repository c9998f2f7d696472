#pragma once
// The two stamps a setup leaves in the user folder, both holding version_line
// with no line end. bin/VERSION vouches that bin holds a whole build of this
// version: start-up starts that build at once. game/.gog-checked vouches that
// the copy in game passed the check: a job without a source builds from it
// without checking it again. Writes and removals of the stamps report
// nothing. The job's thread, or start-up before any job.
#include "paths.h"
#include "roots.h"

/// True when <user_dir>/bin/VERSION holds exactly version_line and the built
/// game <user_dir>/bin/rallox.exe exists. False when a path does not fit.
bool build_is_current();
/// Writes version_line, with no line end, to path. Returns SDL_SaveFile's result.
bool write_version_stamp(const char *path);
/// Stamps <user_dir>/bin/VERSION; a path that does not fit is not written.
void write_build_stamp();

/// The earlier build while the linker writes bin/rallox.exe: the program and
/// its stamp, set aside by renames (never rewritten: a full disk can't lose
/// them). A stamp stands only beside the whole program it vouches for: it
/// goes aside first and comes back last, so a launcher killed at any point
/// leaves no stamp beside a cut program, and the next start offers the setup.
struct EarlierBuild {
    PathBuffer program;        ///< <user_dir>/bin/rallox.exe
    PathBuffer stamp;          ///< <user_dir>/bin/VERSION
    PathBuffer program_aside;  ///< <user_dir>/bin/rallox.exe.earlier
    PathBuffer stamp_aside;    ///< <user_dir>/bin/VERSION.earlier
    bool program_kept;         ///< program_aside holds the earlier program
    bool stamp_kept;           ///< stamp_aside holds that program's stamp
};
/// Joins the four paths into earlier; joins.cut names one that does not fit.
void join_earlier_build(PathJoins &joins, EarlierBuild &earlier);
/// Before the link. A program a killed link left aside (no stamp in place)
/// is the earlier build: it stays aside with its stamp, and what stands at
/// the program's name, the killed linker's output, is removed. Otherwise
/// leftovers aside are dropped, and the stamp, then the program, are set
/// aside; a stamp that can't be moved is removed, and so is a set-aside
/// stamp whose program can't be moved (the linker writes over it).
void set_earlier_build_aside(EarlierBuild &earlier);
/// After the link. A good one drops what was set aside. After any failed one
/// what the linker left at the program's name is removed, the earlier
/// program is renamed back, and only then its stamp.
void end_earlier_build_aside(const EarlierBuild &earlier, bool linked);

/// True when the check stamp at path exists, whatever it holds or is.
bool check_stamp_present(const char *path);
/// Stamps the checked copy: version_line to path.
void write_check_stamp(const char *path);
/// Removes the check stamp: the copy it vouched for is changing.
void drop_check_stamp(const char *path);
