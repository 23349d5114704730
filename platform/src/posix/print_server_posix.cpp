/*
 * Asks the local CUPS scheduler for a queue's configured natural language. It returns an empty
 * string when the queue name is empty, the URI cannot be built, no reply comes or the attribute is
 * missing.
 */
#include <cups/cups.h>

#include "zev/platform/print_server.h"

namespace zev::platform {

std::string PrintServerLanguage(const std::string& queue) {
  if (queue.empty()) return {};
  char uri[1024];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                       "/printers/%s", queue.c_str()) != HTTP_URI_STATUS_OK)
    return {};
  // cupsDoRequest frees the request itself, so only the response is deleted below.
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "natural-language-configured");
  // The scheduler named by CUPS_SERVER (which it gives its backends), else the default one.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::string language;
  if (response) {
    if (ipp_attribute_t* a = ippFindAttribute(response, "natural-language-configured", IPP_TAG_LANGUAGE)) {
      if (const char* v = ippGetString(a, 0, nullptr)) language = v;
    }
    ippDelete(response);
  }
  return language;
}

}  // namespace zev::platform
