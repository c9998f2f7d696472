#include "roots.h"

PathBuffer bundle_dir;
PathBuffer user_dir;
VersionLine version_line;
