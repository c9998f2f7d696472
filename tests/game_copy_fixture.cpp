/*
 * Test helpers for the synthetic game copy: make_game_copy runs the generator tool, read_manifest
 * parses the manifest it writes, use_roots points the launcher's global folders at a test bundle
 * and user folder, and sha256_hex digests bytes for comparison with manifest entries.
 */
#include "game_copy_fixture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <sstream>

#include "manifest.h"
#include "roots.h"
#include "sha256.h"
#include "test_support.h"

void make_game_copy(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {TOOL_MAKE_GAME_COPY};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult run = run_program(argv);
    // An ASSERT here returns only from this helper, so the calling test goes on after a failed
    // run.
    ASSERT_EQ(run.exit_code, 0) << run.output;
}

std::vector<ManifestLine> read_manifest(const std::string &path)
{
    std::vector<ManifestLine> lines;
    std::istringstream text(read_file(path));
    for (std::string line; std::getline(text, line);)
        if (line.size() >= manifest_format::min_entry_length)
            lines.push_back(
                {line.substr(0, manifest_format::digest_length), line.substr(manifest_format::path_offset)});
    return lines;
}

std::string manifest_path(const std::string &bundle) { return bundle + "/builds/gog_1_0.manifest.sha256"; }

void use_roots(const std::string &bundle, const std::string &user)
{
    // SDL_strlcpy cuts a path longer than the fixed buffer, so test paths must fit.
    SDL_strlcpy(bundle_dir, bundle.c_str(), sizeof bundle_dir);
    SDL_strlcpy(user_dir, user.c_str(), sizeof user_dir);
    SDL_strlcpy(version_line, "RALLOX 1.0.4 test", sizeof version_line);
    forget_manifest();
}

std::string sha256_hex(const std::string &bytes)
{
    Sha256Context ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.data(), bytes.size());
    unsigned char digest[32];
    sha256_final(&ctx, digest);
    char hex[65];
    digest_to_hex(digest, hex);
    return hex;
}
