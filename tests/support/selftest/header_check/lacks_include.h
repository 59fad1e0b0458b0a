// A header that uses std::string without including <string>: the header
// check (cmake/HeaderCheck.cmake) must refuse it.
#pragma once

inline std::string LacksInclude() { return "no <string> above"; }
