// Writes the rows of the ring headings' table (src/stg/ring_table_data.inc):
// for each whole degree a in kRingFirstAngle..kRingLastAngle, cos and sin of
// a * pi / 180 as x86-64's 80-bit long double computes them, the values a ring
// bullet's step is defined by. Only a machine whose long double is that type
// can make the table.
//
//   skylance_ringtable OUT   writes the rows to OUT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>

#include "stg/ring_table.h"

namespace {

// The value as (-1)^negative * mantissa * 2^exponent, mantissa 64 bits with
// its top bit set, or all 0 for zero.
stg::TExactValue Exact(long double v) {
  stg::TExactValue exact;
  exact.negative = std::signbit(v);
  if (v == 0) return exact;
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(v), &exponent);  // in [0.5, 1)
  exact.mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  exact.exponent = exponent - 64;
  return exact;
}

std::string Row(const stg::TExactValue& v) {
  char text[64];
  std::snprintf(text, sizeof text, "{0x%016llXu, %d, %s}", static_cast<unsigned long long>(v.mantissa), v.exponent,
                v.negative ? "true" : "false");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skylance_ringtable OUT\n");
    return 2;
  }
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    std::fprintf(stderr, "skylance_ringtable: the table is made where long double is x86's 80-bit type\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Made by tools/ringtable: {cos}, {sin} of each degree as 80-bit long double,\n"
         "// {mantissa, exponent, negative}. Do not edit.\n";
  for (int a = stg::kRingFirstAngle; a <= stg::kRingLastAngle; ++a) {
    // The expression and the type that define a ring bullet's step.
    const long double rad = static_cast<long double>(a) * std::numbers::pi_v<long double> / 180.0L;
    out << "{" << Row(Exact(std::cos(rad))) << ", " << Row(Exact(std::sin(rad))) << "},  // " << a << "\n";
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "skylance_ringtable: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
