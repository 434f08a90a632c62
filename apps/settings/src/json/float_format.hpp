#pragma once
// The one way this program writes a JSON number that holds a float.
//
// Digits are the shortest that read back to the same value. Fixed notation
// covers 1e-5 <= |x| < 1e16, with ".0" on whole numbers (1.0, 0.00001,
// 1000000000000000.0); outside it scientific notation with a signed minimal
// exponent (1e+16, 1.2345678901234568e+20, 1e-7, 5e-324). -0.0 stays "-0.0".
// NaN and the infinities have no JSON form and are written as null.

#include <string>

namespace settings::json {

std::string format_f64(double value);

// The shortest digits that read back to the same single-precision value,
// laid out as format_f64 lays them out.
std::string format_f32(float value);

// Appends the text of format_f64 to out (avoids a temporary in writers).
void append_f64(std::string& out, double value);

} // namespace settings::json
