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

/// bin/VERSION while the linker rewrites bin/rallox.exe. Were the launcher
/// killed meanwhile, the stamp would vouch for a partial game, so it is set
/// aside by a rename (never rewritten: a full disk can't lose it) and comes
/// back only when the link fails.
struct BuildStampAside {
    PathBuffer stamp;  ///< <user_dir>/bin/VERSION
    PathBuffer aside;  ///< <user_dir>/bin/VERSION.earlier
    bool moved;        ///< the stamp was renamed to aside
};
/// Joins both paths into aside; joins.cut names one that does not fit.
void join_build_stamp(PathJoins &joins, BuildStampAside &aside);
/// Drops a set-aside stamp a link cut short left (it vouches for nothing),
/// then renames the stamp aside; one that can't be moved is removed.
void set_build_stamp_aside(BuildStampAside &aside);
/// After the link: a failed one gets the earlier stamp back unchanged, a
/// good one drops it.
void end_build_stamp_aside(const BuildStampAside &aside, bool linked);

/// True when the check stamp at path exists, whatever it holds or is.
bool check_stamp_present(const char *path);
/// Stamps the checked copy: version_line to path.
void write_check_stamp(const char *path);
/// Removes the check stamp: the copy it vouched for is changing.
void drop_check_stamp(const char *path);
