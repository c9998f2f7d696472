#pragma once
// Where the user folder lies when RALLOX_USER is not set.
#include "setup/roots.h"

/// Writes the default user folder into out (truncating):
/// "$APPDATA/rallox-native" when APPDATA is set (even empty), else
/// "$XDG_DATA_HOME/rallox-native" when that is an absolute path, else
/// "<home>/.local/share/rallox-native" with HOME, or the account's home
/// folder when HOME is unset or empty. On Windows: "$APPDATA/rallox-native"
/// when APPDATA is set (even empty), else "rallox-native" in the account's
/// roaming application-data folder as the shell names it, else in the
/// user's profile folder. Creates nothing.
void default_user_dir(PathBuffer &out);
