#pragma once
// Last stages of a build: link bin/rallox.exe with the bundle's runtime,
// and copy the bundle's bin files beside it (stamps.h stamps the build). Job
// thread only.

/// 1 when the linker exited with 0, else 0 with "Linking failed" set (detail
/// "path too long: ..." when a path does not fit; the linker is not run then).
/// The earlier program and its stamp are set aside while the linker runs
/// (stamps.h), so a link cut short leaves no stamp beside a cut program; a
/// failed link of any kind gets both back unchanged.
int link_game();
/// 1 when no copy failed (also without a bundle bin folder), else 0 with the
/// status set; a path that does not fit is a failed copy ("path too long: ...").
int copy_helper_files();
