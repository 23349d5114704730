# cmake -DINPUT=x.res -DOUTPUT=x.cpp -DSYMBOL=name -P EmbedRes.cmake
# Writes the bytes of a compiled resource script as a C++ array, so programs on every
# target carry the very tables that windres made from the scripts.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n  " body "${body}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\n\nnamespace zev::resources::embedded {\n"
"extern const uint8_t ${SYMBOL}[];\nextern const size_t ${SYMBOL}_size;\n"
"alignas(4) const uint8_t ${SYMBOL}[] = {\n  ${body}\n};\nconst size_t ${SYMBOL}_size = ${size};\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
