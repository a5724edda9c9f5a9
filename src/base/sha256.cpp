// SHA-256 after FIPS 180-4, section 6.2: 64-byte blocks, eight 32-bit working words, the
// message padded with a 1 bit, zeros and its length in bits as a big-endian 64-bit number.
#include "base/sha256.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/errors.h"

namespace orvante {

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> InitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must lie in 1 to 31, since a shift by 32 is undefined; the calls here use 2 to 25.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

}  // namespace

TSha256::TSha256() : State(InitialState) {}

// Folds one block into State. block must point to 64 readable bytes.
void TSha256::Compress(const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w{};
  for (int t = 0; t < 16; ++t) {
    // Bytes are joined most significant first, whatever the byte order of the machine: 61 62 63 80
    // becomes 0x61626380. Widening before the shift keeps the arithmetic unsigned.
    w[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
           std::uint32_t{block[4 * t + 2]} << 8 | std::uint32_t{block[4 * t + 3]};
  }
  for (int t = 16; t < 64; ++t) {
    const std::uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const std::uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    // Sums wrap modulo 2^32, as the algorithm requires, so these words must stay unsigned and 32
    // bits wide.
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  std::uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
  std::uint32_t e = State[4], f = State[5], g = State[6], h = State[7];
  for (int t = 0; t < 64; ++t) {
    const std::uint32_t sum1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
    const std::uint32_t choose = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + sum1 + choose + RoundConstants[t] + w[t];
    const std::uint32_t sum0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = sum0 + majority;
    // The words move down from h to a, each read before it is overwritten; e needs the old d, so
    // it is set before d takes c.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  State[0] += a;
  State[1] += b;
  State[2] += c;
  State[3] += d;
  State[4] += e;
  State[5] += f;
  State[6] += g;
  State[7] += h;
}

// A full buffer is compressed at once, so Buffered is below 64 between calls and the split of the
// input does not matter: 100 bytes in any pieces compress one block and leave 36.
void TSha256::Update(std::string_view bytes) {
  TotalBytes += bytes.size();
  for (const char byte : bytes) {
    Buffer[Buffered++] = static_cast<std::uint8_t>(byte);
    if (Buffered == Buffer.size()) {
      Compress(Buffer.data());
      Buffered = 0;
    }
  }
}

std::string TSha256::HexDigest() {
  // Taken before the padding, because Update counts the padding bytes in TotalBytes too.
  const std::uint64_t bits = TotalBytes * 8;
  // After the 0x80 byte, zeros run until 8 bytes of a block are left for the length: "abc" takes
  // 52 zeros, while 60 buffered bytes fill their block and go on into another. The explicit
  // lengths matter: a view made from "\0" alone would be empty and the loop would never end.
  Update(std::string_view("\x80", 1));
  while (Buffered != 56) Update(std::string_view("\0", 1));
  std::string length(8, '\0');
  for (int i = 0; i < 8; ++i) length[i] = static_cast<char>(bits >> (56 - 8 * i));
  // These 8 bytes complete the block, so Update runs the last Compress and State is final.
  Update(length);

  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint32_t word : State) {
    for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(word >> shift) & 0xf];
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  TSha256 digest;
  digest.Update(bytes);
  return digest.HexDigest();
}

std::string Sha256OfFile(const std::filesystem::path& path) {
  // Binary mode keeps line ends untranslated, so the digest covers the bytes as stored.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EInOutError("Cannot read " + path.string() + ": " + std::strerror(errno));
  TSha256 digest;
  std::array<char, 65536> chunk;
  // The last, short read fails but still delivers bytes, which gcount reveals: a file of 70000
  // bytes gives 65536, then 4464. The read after that yields none and ends the loop.
  while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
    digest.Update(std::string_view(chunk.data(), static_cast<std::size_t>(file.gcount())));
  }
  // End of file also ends the loop, so only bad() tells a read error from a complete file.
  if (file.bad()) throw EInOutError("Cannot read " + path.string());
  return digest.HexDigest();
}

}  // namespace orvante
