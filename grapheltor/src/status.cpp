#include "status.h"

#include "grapheltor.h"

namespace grapheltor {

std::string StatusName(int status) {
  switch (status) {
    case GRAPHELTOR_STATUS_SUCCESS: return "GRAPHELTOR_STATUS_SUCCESS";
    case GRAPHELTOR_STATUS_READXML_ERROR: return "GRAPHELTOR_STATUS_READXML_ERROR";
    case GRAPHELTOR_STATUS_FILENOTFOUND: return "GRAPHELTOR_STATUS_FILENOTFOUND";
    case GRAPHELTOR_STATUS_READIMAGE_ERROR: return "GRAPHELTOR_STATUS_READIMAGE_ERROR";
    case GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE: return "GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE";
    case GRAPHELTOR_STATUS_ERROR: return "GRAPHELTOR_STATUS_ERROR";
    default: return "unknown status=" + std::to_string(status);
  }
}

}  // namespace grapheltor
