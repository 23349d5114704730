#pragma once
#include <string>

namespace grapheltor {
// The name that the trace shows for a status value.
std::string StatusName(int status);
}  // namespace grapheltor
