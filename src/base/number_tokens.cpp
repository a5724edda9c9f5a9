// Locale-independent parsing of number tokens and blank trimming (see number_tokens.h).
#include "base/number_tokens.h"

#include <cfenv>
#include <charconv>
#include <optional>
#include <system_error>

namespace orvante {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The parts of a token in the numeric grammar: sign? (digits ('.' digits?)? | '.' digits)
// ([eE] sign? digits)?. Returns false when the token does not follow it.
struct TNumberParts {
  bool Negative = false;
  std::string_view IntegerDigits;
  std::string_view FractionDigits;
  bool HasPoint = false;
  bool HasExponent = false;
  long long Exponent = 0;  // saturated far beyond the double range
};

bool SplitNumber(std::string_view token, TNumberParts& parts) {
  std::size_t i = 0;
  const std::size_t n = token.size();
  if (i < n && (token[i] == '+' || token[i] == '-')) parts.Negative = token[i++] == '-';
  std::size_t start = i;
  while (i < n && IsDigit(token[i])) ++i;
  parts.IntegerDigits = token.substr(start, i - start);
  if (i < n && token[i] == '.') {
    parts.HasPoint = true;
    start = ++i;
    while (i < n && IsDigit(token[i])) ++i;
    parts.FractionDigits = token.substr(start, i - start);
  }
  if (parts.IntegerDigits.empty() && parts.FractionDigits.empty()) return false;
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    parts.HasExponent = true;
    ++i;
    bool negativeExponent = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) negativeExponent = token[i++] == '-';
    if (i == n || !IsDigit(token[i])) return false;
    for (; i < n && IsDigit(token[i]); ++i) {
      if (parts.Exponent < 1'000'000'000) parts.Exponent = parts.Exponent * 10 + (token[i] - '0');
    }
    if (negativeExponent) parts.Exponent = -parts.Exponent;
  }
  return i == n;
}

// Decimal exponent of the first non-zero digit (the value lies in [10^e, 10^(e+1))), or
// nothing when every digit is zero.
std::optional<long long> LeadingDecimalExponent(const TNumberParts& parts) {
  const long long integerCount = static_cast<long long>(parts.IntegerDigits.size());
  for (long long k = 0; k < integerCount; ++k) {
    if (parts.IntegerDigits[k] != '0') return integerCount - 1 - k + parts.Exponent;
  }
  for (long long k = 0; k < static_cast<long long>(parts.FractionDigits.size()); ++k) {
    if (parts.FractionDigits[k] != '0') return -1 - k + parts.Exponent;
  }
  return std::nullopt;
}

}  // namespace

TParsedReal ParseRealToken(std::string_view token) {
  TNumberParts parts;
  if (!SplitNumber(token, parts)) return {TNumberStatus::NotANumber, 0.0};
  // std::from_chars takes no leading '+'; the grammar is already checked above.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  // Parsing leaves no floating-point status flag behind (an out-of-range text may raise the
  // overflow or underflow flag), so that no later checked computation reports it.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  double value = 0.0;
  const auto result =
      std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  if (result.ec == std::errc::result_out_of_range) {
    const auto exponent = LeadingDecimalExponent(parts);
    if (exponent && *exponent > 0) return {TNumberStatus::NotFinite, 0.0};
    return {TNumberStatus::Ok, parts.Negative ? -0.0 : 0.0};
  }
  if (result.ec != std::errc() || result.ptr != token.data() + token.size()) {
    return {TNumberStatus::NotANumber, 0.0};
  }
  return {TNumberStatus::Ok, value};
}

TParsedInteger ParseIntegerToken(std::string_view token) {
  TNumberParts parts;
  if (!SplitNumber(token, parts) || parts.HasPoint || parts.HasExponent) {
    return {TNumberStatus::NotANumber, 0};
  }
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  std::int32_t value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (result.ec == std::errc::result_out_of_range) return {TNumberStatus::OutOfRange, 0};
  if (result.ec != std::errc() || result.ptr != token.data() + token.size()) {
    return {TNumberStatus::NotANumber, 0};
  }
  return {TNumberStatus::Ok, value};
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace orvante
