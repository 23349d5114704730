// Every picture in our windows and why it needs no name of its own: what it shows is said
// in words in the same window. A picture that is not listed here fails the checks, so a new
// picture that carries information gets its words before it ships.
#pragma once
#include <string_view>

namespace zev::a11ycheck {

enum class Program { Navi, Notify, Plugin };

struct PictureNote {
  Program program;
  int dialog;   // template id
  int control;  // control id (-1: the template's unnumbered icon)
  std::string_view words;  // where the same information is in words
};

inline constexpr PictureNote kPictureNotes[] = {
    {Program::Navi, 102, 1024, "the word mark: the product name, which the caption says"},
    {Program::Notify, 100, -1, "the program's icon: the caption and the first line name the program"},
    {Program::Notify, 102, 1005,
     "the status mark: it shows no image; the error list says the printer's errors in words"},
    {Program::Plugin, 105, 1024, "illustration of an error: the error list says it in words"},
    {Program::Plugin, 105, 1025, "illustration of an error: the error list says it in words"},
    {Program::Plugin, 105, 1026, "illustration of an error: the error list says it in words"},
    {Program::Plugin, 105, 1027, "illustration of an error: the error list says it in words"},
    {Program::Plugin, 105, 1028, "illustration of an error: the error list says it in words"},
};

inline const PictureNote* FindPictureNote(Program program, int dialog, int control) {
  for (const PictureNote& n : kPictureNotes)
    if (n.program == program && n.dialog == dialog && n.control == control) return &n;
  return nullptr;
}

}  // namespace zev::a11ycheck
