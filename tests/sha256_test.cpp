/*
 * Checks the SHA-256 code against published digests and against the sha256sum program. Each input
 * is written to a temporary file, and then each engine in the table is selected in turn. For each
 * engine, the one-shot update, many uneven updates and the file-hashing call must all give the
 * expected hex text. An engine that cannot be selected is reported as a failure, and the loop goes
 * on to the next engine. One more case checks that a failed file read returns 0 and leaves the
 * caller's hex buffer as it was.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sha256.h"
#include "test_support.h"

namespace {

// Pairs an engine choice with the label SCOPED_TRACE prints, so a wrong digest names the engine
// that produced it.
struct Engine {
    Sha256Engine engine;
    const char *name;
};
// The portable engine comes first, so it is checked even when the second engine cannot be
// selected.
const Engine engines[] = {{Sha256Engine::portable, "portable"}, {Sha256Engine::sha_extensions, "sha-ni"}};

// Returns hex text so results compare directly with the expected digest strings.
std::string finish(Sha256Context &ctx)
{
    unsigned char digest[32];
    sha256_final(&ctx, digest);
    DigestHex hex;
    digest_to_hex(digest, hex);
    return hex;
}

// Feeds data in pieces of awkward sizes, so partial blocks, block-sized
// pieces and runs of whole blocks all go through sha256_update.
std::string hash_in_pieces(const std::string &data)
{
    // The 0 checks that an empty update changes nothing; i keeps counting past it, so the loop
    // never stalls. Traced from offset 0, the pieces end at 1, 64, 128, 193, 200, 1200, 1200 and
    // 5299, and then the cycle repeats.
    static const size_t piece_sizes[] = {1, 63, 64, 65, 7, 1000, 0, 4096 + 3};
    Sha256Context ctx;
    sha256_init(&ctx);
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        // The last piece is trimmed to what remains, so the loop stops exactly at data.size(), and
        // empty data makes no update at all.
        const size_t take = std::min(piece_sizes[i % std::size(piece_sizes)], data.size() - at);
        sha256_update(&ctx, data.data() + at, take);
        at += take;
    }
    return finish(ctx);
}

std::string hash_whole(const std::string &data)
{
    Sha256Context ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.data(), data.size());
    return finish(ctx);
}

std::string hash_file(const std::string &path)
{
    // Starts empty, so if the call writes nothing the result cannot match any expected digest.
    DigestHex hex = "";
    EXPECT_EQ(sha256_file(path.c_str(), hex), 1);
    return hex;
}

// Hashes data all three ways with every engine and compares with expected.
void expect_digest(const TempDir &tmp, const std::string &data, const std::string &expected)
{
    const std::string path = tmp / "input.bin";
    write_file(path, data);
    for (const Engine &e : engines) {
        SCOPED_TRACE(e.name);
        // When an engine cannot be selected, the case fails visibly, but the loop continues so the
        // other engines are still checked.
        if (!sha256_select_engine(e.engine)) {
            ADD_FAILURE() << "this CPU lacks the SHA extensions; only the portable path was checked";
            continue;
        }
        EXPECT_EQ(hash_whole(data), expected);
        EXPECT_EQ(hash_in_pieces(data), expected);
        EXPECT_EQ(hash_file(path), expected);
    }
}

}  // namespace

TEST(Sha256, StandardVectorsOnBothEngines)
{
    const struct {
        std::string message;
        const char *digest;
    } vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    TempDir tmp;
    for (const auto &v : vectors) {
        SCOPED_TRACE(v.message.size());
        expect_digest(tmp, v.message, v.digest);
    }
}

// Around the padding's 56-byte limit, the block size, the 64 KiB read buffer,
// and a few MiB, against sha256sum's answer for the same file.
TEST(Sha256, AgreesWithSha256sumAtBoundaries)
{
    // A fixed seed gives the same bytes on every run, so a mismatch can be reproduced.
    std::mt19937 random(20000);
    TempDir tmp;
    // By the SHA-256 padding rule, 55 bytes plus the 0x80 byte and the 8 length bytes fill exactly
    // one block (55+1+8=64), while 56 needs a second block.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 65535u, 65536u, 65537u, 3u * 1024 * 1024 + 17}) {
        SCOPED_TRACE(length);
        std::string data(length, '\0');
        for (char &byte : data)
            byte = static_cast<char>(random());
        const std::string reference_path = tmp / "reference.bin";
        write_file(reference_path, data);
        const RunResult reference = run_program({"sha256sum", reference_path});
        ASSERT_EQ(reference.exit_code, 0) << reference.output;
        // sha256sum prints the 64 hex digits before the file name, so only that prefix is
        // compared.
        expect_digest(tmp, data, reference.output.substr(0, 64));
    }
}

TEST(Sha256, MissingFileLeavesDigestUntouched)
{
    TempDir tmp;
    // Holds text no digest could be, so any write by the failed call shows up.
    DigestHex hex = "previous digest";
    EXPECT_EQ(sha256_file((tmp / "absent.bin").c_str(), hex), 0);
    EXPECT_STREQ(hex, "previous digest");
}
