// SHA-256 message digest (FIPS 180-4), for the fingerprints of the input files that a run's
// summary records: whoever holds the summary can tell whether a file is the one that was run.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvante {

// Incremental digest: Update with the bytes in order, then HexDigest once.
class TSha256 {
 public:
  TSha256();
  void Update(std::string_view bytes);
  // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
  std::string HexDigest();

 private:
  void Compress(const std::uint8_t* block);
  std::array<std::uint32_t, 8> State;
  std::array<std::uint8_t, 64> Buffer{};
  std::size_t Buffered = 0;
  std::uint64_t TotalBytes = 0;
};

// The SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// The SHA-256 of a file's content. Raises EInOutError naming the file when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& path);

}  // namespace orvante
