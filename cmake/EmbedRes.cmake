# cmake -DINPUT=x.res -DOUTPUT=x.cpp -DSYMBOL=name -DMODE=cpp|object -P EmbedRes.cmake
# Writes the bytes of a compiled resource script as a C++ array, so programs on every
# target carry the very tables that windres made from the scripts.
#   cpp:    zev::res::embedded::<name> and <name>_size, linked into a program.
#   object: the exported data symbols of a resource-only shared object.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n  " body "${body}")
if(MODE STREQUAL "object")
  file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit. A resource-only object: data, no code.\n"
"#include <cstddef>\n#include <cstdint>\n\n"
"#define ZEV_EXPORT __attribute__((visibility(\"default\")))\n"
"extern \"C\" {\nZEV_EXPORT extern const uint8_t zev_resource_image[];\n"
"ZEV_EXPORT extern const size_t zev_resource_image_size;\n"
"alignas(4) const uint8_t zev_resource_image[] = {\n  ${body}\n};\n"
"const size_t zev_resource_image_size = ${size};\n}\n")
else()
  file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\n\nnamespace zev::resources::embedded {\n"
"extern const uint8_t ${SYMBOL}[];\nextern const size_t ${SYMBOL}_size;\n"
"alignas(4) const uint8_t ${SYMBOL}[] = {\n  ${body}\n};\nconst size_t ${SYMBOL}_size = ${size};\n}\n")
endif()
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
