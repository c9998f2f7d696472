#pragma once
// Unpacks the store installer named by source_path with the bundle's
// innoextract.exe into <user_dir>/build/unpack, checks the copy found there
// and removes the unpack folder again, whatever happened. Job thread only.

/// 1 when the copy inside the installer passed the check and now lies in
/// <user_dir>/game; 0 with the failure status set.
int unpack_installer();
