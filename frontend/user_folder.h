#pragma once
// Where the user folder lies when RALLOX_USER is not set.

/// Writes the default user folder into out (1024 bytes, truncating).
void default_user_dir(char *out);
