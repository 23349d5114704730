/*
 * Gives the trace name of a status, or "unknown status=" and its number when GrapheltorStatusName
 * returns null.
 */
#include "status.h"

#include "grapheltor.h"

namespace grapheltor {

std::string StatusName(int status) {
  const char* name = GrapheltorStatusName(status);
  return name ? name : "unknown status=" + std::to_string(status);
}

}  // namespace grapheltor
