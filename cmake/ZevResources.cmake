# Compiling resource scripts. windres turns each script into a .res image on every build
# host; programs that read their resources themselves (the headless window framework, the
# tools) carry that image as data, Windows programs and DLLs link the script directly.

if(CMAKE_RC_COMPILER)
  set(ZEV_WINDRES ${CMAKE_RC_COMPILER})
else()
  find_program(ZEV_WINDRES NAMES x86_64-w64-mingw32-windres i686-w64-mingw32-windres windres
               REQUIRED)
endif()
set(ZEV_RESOURCES_INCLUDE ${PROJECT_SOURCE_DIR}/resources/include)

# windres looks for a preprocessor named after its own target (x86_64-w64-mingw32-gcc),
# which a native-only machine lacks; the build's own C compiler preprocesses just as well.
set(ZEV_WINDRES_CPP --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E
    --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED)
set(ZEV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedRes.cmake)

# zev_compile_res(NAME name SCRIPT file.rc [DEPENDS files...])
# Compiles the script to ${CMAKE_CURRENT_BINARY_DIR}/<name>.res (set as <name>_RES in the
# caller) and writes a C++ file defining zev::res::embedded::<name> and <name>_size (set as
# <name>_EMBED_CPP). Files next to the script (icons, bitmaps, included scripts) are found
# by the script's folder; list them in DEPENDS so that a change rebuilds the image.
function(zev_compile_res)
  cmake_parse_arguments(R "" "NAME;SCRIPT" "DEPENDS" ${ARGN})
  get_filename_component(rc ${R_SCRIPT} ABSOLUTE)
  get_filename_component(dir ${rc} DIRECTORY)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${R_NAME}.res)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/embedded_${R_NAME}.cpp)
  file(GLOB headers ${ZEV_RESOURCES_INCLUDE}/zev/resources/*.h)
  add_custom_command(
    OUTPUT ${res}
    COMMAND ${ZEV_WINDRES} ${ZEV_WINDRES_CPP} -J rc -O res -I ${dir} -I ${ZEV_RESOURCES_INCLUDE}
            -i ${rc} -o ${res}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${rc} ${R_DEPENDS} ${headers}
    COMMENT "windres ${R_NAME}")
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${res} -DOUTPUT=${cpp} -DSYMBOL=${R_NAME} -DMODE=cpp
            -P ${ZEV_EMBED_SCRIPT}
    DEPENDS ${res} ${ZEV_EMBED_SCRIPT})
  set(${R_NAME}_RES ${res} PARENT_SCOPE)
  set(${R_NAME}_EMBED_CPP ${cpp} PARENT_SCOPE)
endfunction()

# zev_rc_sources(TARGET target SCRIPT file.rc [DEPENDS files...])
# Links a script into a Windows program or DLL, with the same include folders as above.
function(zev_rc_sources)
  cmake_parse_arguments(R "" "TARGET;SCRIPT" "DEPENDS" ${ARGN})
  get_filename_component(rc ${R_SCRIPT} ABSOLUTE)
  get_filename_component(dir ${rc} DIRECTORY)
  target_sources(${R_TARGET} PRIVATE ${rc})
  set(deps)
  foreach(d ${R_DEPENDS})
    get_filename_component(d ${d} ABSOLUTE)
    list(APPEND deps ${d})
  endforeach()
  set_property(SOURCE ${rc} APPEND PROPERTY INCLUDE_DIRECTORIES ${dir} ${ZEV_RESOURCES_INCLUDE})
  file(GLOB headers ${ZEV_RESOURCES_INCLUDE}/zev/resources/*.h)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${deps} ${headers})
endfunction()
