/*
 * Storage for the shared roots, the version line and the job inputs; each starts empty or zero
 * until start-up or a job's starter sets it.
 */
#include "roots.h"

PathBuffer bundle_dir;
PathBuffer user_dir;
VersionLine version_line;
PathBuffer source_path;
int fan_pack_after_build = 0;
