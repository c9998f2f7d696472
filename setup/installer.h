#pragma once
// Unpacks the store installer named by source_path with the bundle's
// innoextract.exe ("-s -I app -d <user_dir>/build/unpack <installer>") into a
// freshly cleared unpack folder, checks the copy whose Game.exe it finds there
// (at most three folder levels down) and removes the unpack folder again,
// whatever happened. The installer is only read. Job thread only.

/// 1 when the copy inside the installer passed the check and now lies in
/// <user_dir>/game; 0 with the failure status set. Paths that do not fit fail
/// with "Could not unpack the installer" and "path too long: ..." before
/// anything is removed or run.
int unpack_installer();
