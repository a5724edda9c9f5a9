// SHA-256 against the FIPS 180-4 example messages, and the same digest whatever the pieces
// the bytes arrive in (every padding case around the 56-byte and 64-byte block bounds).
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

TEST(Sha256, FipsExampleMessages) {
  // The 56-byte message leaves 8 bytes in its block, too few for the end marker and the 8-byte
  // length, so padding spills into a second block. The million letters fill exactly 15625 blocks,
  // so their padding takes a block of its own.
  const std::pair<std::string, std::string> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [message, digest] : cases) {
    EXPECT_EQ(Sha256Hex(message), digest) << message.substr(0, 20);
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  // The pattern repeats after 75 bytes, not 64, so consecutive blocks differ and a block dropped
  // or used twice changes the digest.
  for (int i = 0; i < 130; ++i) message += static_cast<char>('0' + i % 75);
  for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 130u}) {
    const std::string whole = message.substr(0, length);
    // Cuts at 0 and at length make one of the two Update calls empty, which must not alter the
    // digest.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, length / 2, length}) {
      TSha256 digest;
      digest.Update(whole.substr(0, cut));
      digest.Update(whole.substr(cut));
      EXPECT_EQ(digest.HexDigest(), Sha256Hex(whole)) << length << " cut at " << cut;
    }
  }
}

TEST(Sha256, FileDigestAndUnreadableFile) {
  testing::TempDir dir;
  const auto path = dir.path() / "abc.txt";
  // The temporary stream is closed at the end of this statement, so the bytes are on file before
  // the digest reads them.
  std::ofstream(path, std::ios::binary) << "abc";
  EXPECT_EQ(Sha256OfFile(path), Sha256Hex("abc"));
  EXPECT_THROW(Sha256OfFile(dir.path() / "missing.txt"), EInOutError);
}

}  // namespace
}  // namespace orvante
