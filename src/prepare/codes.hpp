#pragma once
// The texts of the NAQ file a prepared job is named by: the 8-byte codes
// of the year, location and genotype names, and the title of at most 50
// bytes. The full names stay in the job's names.csv.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace prepare {

// The code of each name of one table, in table order. Every name that fits
// (at most 8 bytes, no control character) is its own code; the others, in
// table order, take the name cut to whole letters within 8 bytes, or, where
// that code is taken, the tail ~2, ~3, ... (the smallest free number) after
// the name cut further, so that Frankish stays Frankish and FrankishBrewing
// becomes Franki~2. Codes are told apart as the NAQ file is read, blanks at
// their end left out, and a control character is written as '?'.
std::vector<std::string> name_codes(std::span<const std::string> names);

// A title as the NAQ file holds it: cut to whole letters within 50 bytes,
// control characters written as '?'.
std::string naq_title(std::string_view title);

}  // namespace prepare
