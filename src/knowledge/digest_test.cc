/*
 * Checks all three digests of each input against expected lowercase hex.
 */
#include "knowledge/digest.h"

#include <gtest/gtest.h>

namespace zefo::knowledge {
namespace {

struct DigestCase {
  std::string input;
  const char* md5;
  const char* sha1;
  const char* sha256;
};

// The lengths straddle the padding rule in Blocks. 55 is the longest input whose length still fits
// its last block, while 56 forces a second block. 64 fills a block exactly, so the padding gets
// its own block, and 1000 runs 15 whole blocks before a 40-byte tail.
TEST(DigestTest, KnownVectorsAcrossBlockBoundaries) {
  const DigestCase cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65", "c1c8bbdc22796e28c0e15163d20899b65621d65a",
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218", "c2db330f6083854c99d4b5bfb6e8f29f201be699",
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367", "0098ba824b5c16427bd7a1122a5a442a25ec644d",
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000, 'x'), "398533d48111e9f664b1f64cb10c4b63", "c3efa690fa3fdd2e2526853eed670538ea127638",
       "44f8354494a5ba03ba1792a8d3e9c534c47a9181980fde7a3f44b06ef2ae7c7f"},
  };
  for (const DigestCase& c : cases) {
    EXPECT_EQ(DigestHex(DigestKind::kMd5, c.input), c.md5) << c.input.size();
    // A null SHA field would skip that check for its entry.
    if (c.sha1) {
      EXPECT_EQ(DigestHex(DigestKind::kSha1, c.input), c.sha1) << c.input.size();
    }
    if (c.sha256) {
      EXPECT_EQ(DigestHex(DigestKind::kSha256, c.input), c.sha256) << c.input.size();
    }
  }
}

}  // namespace
}  // namespace zefo::knowledge
