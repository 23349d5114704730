// Choosing the resource library by the user's UI language: Chinese takes the program's
// Chinese library, else its English one; Japanese keeps the program's own resources; every
// other language takes the English library. Libraries are looked for in the program's own
// folder only, never by a bare name (which the system would search for in other places,
// the current directory among them).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zev/ui/application.h"

namespace zev::ui {

// ".dll" on Windows, ".so" elsewhere.
extern const std::u16string_view kLibrarySuffix;

// The drive and directory of a program path, with its trailing separator ("C:\x\y\" from
// "C:\x\y\prog.exe", "/opt/x/" from "/opt/x/prog"); empty when the path names no folder.
std::u16string ProgramFolder(std::u16string_view module_path);

// The file names to try, in order, for a primary language (low 10 bits of a language id):
// base "ZEVNotify" gives "ZEVNotify_CN<suffix>", "ZEVNotify_EN<suffix>" for Chinese.
std::vector<std::u16string> ResourceLibraryCandidates(std::u16string_view base,
                                                      uint16_t primary_language,
                                                      std::u16string_view suffix = kLibrarySuffix);

// Loads the first candidate that loads from `folder` and makes it the resource module.
// Returns its file name, or empty when the program's own resources stay (Japanese, no
// library, or no folder).
std::u16string SelectResourceLibrary(Application& app, std::u16string_view folder,
                                     std::u16string_view base, uint16_t primary_language,
                                     std::u16string_view suffix = kLibrarySuffix);

}  // namespace zev::ui
