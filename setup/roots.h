#pragma once
// The two roots every path of the system is joined to, and the build stamp.
// Written once by start-up before any job runs, then only read (any thread).

using PathBuffer = char[1024];       ///< a path; copies into it truncate at 1023 bytes
using VersionLine = char[128];       ///< first line of the bundle's VERSION, at most 127 bytes
using DigestHex = char[65];          ///< SHA-256 as 64 lowercase hex digits and a NUL

extern PathBuffer bundle_dir;        ///< launcher's own folder, or RALLOX_BUNDLE
extern PathBuffer user_dir;          ///< per-user writable folder, or RALLOX_USER
extern VersionLine version_line;     ///< "unknown" when the bundle has no VERSION
