#pragma once
// Helpers for the tests of the build stages: a bundle made from the stand-in
// bundle, roots pointed at temp folders, and the stand-in toolchain's log.
#include <string>
#include <vector>

#include "test_support.h"

/// A bundle and a user folder under one temp folder, with the roots set to
/// them and the status reset. The bundle is a copy of the stand-in bundle.
struct BuildFolders {
    TempDir tmp;
    std::string bundle;
    std::string user;
    std::string zig_log;  ///< where the stand-in toolchain records its command lines
    ScopedEnv zig_log_env;
    BuildFolders();
    std::string gen(const std::string &name = "") const
    {
        return user + "/build/gen" + (name.empty() ? "" : "/" + name);
    }
    std::string obj(const std::string &name = "") const
    {
        return user + "/build/obj" + (name.empty() ? "" : "/" + name);
    }
};

/// Every command line the stand-in toolchain received, in order, split into arguments.
std::vector<std::vector<std::string>> zig_calls(const BuildFolders &folders);
/// A unit source that the stand-in toolchain treats by its knobs ("exit 0", "sleep 300", ...), then real C.
std::string unit_source(const std::vector<std::string> &knobs, const std::string &code = "int unit_value;\n");
