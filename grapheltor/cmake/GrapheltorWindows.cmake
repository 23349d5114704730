# Grapheltor.dll: the C interface exported by plain name from a module-definition file, an import
# library Grapheltor.lib beside it, OpenCV and the C++ runtime linked in statically.

# The library's own texts (trace lines, dump names) in the ANSI code page of the product's home,
# Japanese Windows, like the settings texts and paths it joins them with.
target_compile_options(grapheltor_objects PRIVATE -fexec-charset=CP932)
target_link_libraries(grapheltor PRIVATE gdi32)
target_link_libraries(grapheltor_internal PUBLIC gdi32)

# grapheltor.def names the x86 __stdcall symbols (name@argument bytes); --kill-at exports them
# undecorated. x64 has no decoration: it takes the same list without the suffixes.
set(_def ${CMAKE_CURRENT_SOURCE_DIR}/src/grapheltor.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_def})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  file(READ ${_def} _text)
  string(REGEX REPLACE "@[0-9]+" "" _text "${_text}")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/Grapheltor.def CONTENT "${_text}")
  set(_def ${CMAKE_CURRENT_BINARY_DIR}/Grapheltor.def)
endif()
target_sources(grapheltor PRIVATE ${_def})
target_link_options(grapheltor PRIVATE -Wl,--kill-at)
set_target_properties(grapheltor PROPERTIES OUTPUT_NAME Grapheltor PREFIX "" IMPORT_PREFIX ""
                                            IMPORT_SUFFIX ".lib")

# ld's --kill-at also strips the decoration from the import library it writes, but x86 callers
# compiled with grapheltor.h refer to the decorated __stdcall names (_OpenConverter@12): dlltool
# writes Grapheltor.lib from the .def instead, decorated symbols importing the plain names.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  find_program(GRAPHELTOR_DLLTOOL NAMES ${ZEV_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
  add_custom_command(TARGET grapheltor POST_BUILD
                     COMMAND ${GRAPHELTOR_DLLTOOL} --kill-at --def ${_def}
                             --dllname $<TARGET_FILE_NAME:grapheltor>
                             --output-lib $<TARGET_LINKER_FILE:grapheltor>
                     VERBATIM)
endif()
