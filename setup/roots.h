#pragma once
// The two roots every path of the system is joined to, the build stamp, and
// the setup job's inputs. The roots and the version line are written once by
// start-up before any job runs, then only read (any thread); the job's inputs
// are set by whoever starts a job and left alone while it runs.

using PathBuffer = char[1024];  ///< a path; copies into it truncate at 1023 bytes
using VersionLine = char[128];  ///< first line of the bundle's VERSION, at most 127 bytes
using DigestHex = char[65];     ///< SHA-256 as 64 lowercase hex digits and a NUL

extern PathBuffer bundle_dir;     ///< launcher's own folder, or RALLOX_BUNDLE
extern PathBuffer user_dir;       ///< per-user writable folder, or RALLOX_USER
extern VersionLine version_line;  ///< "unknown" when the bundle has no VERSION

extern PathBuffer source_path;    ///< the copy to set up from; empty: the checked copy in <user_dir>/game
extern int fan_pack_after_build;  ///< non-zero: run the fan-pack job after a successful build
