# Writes OUTPUT, a C++ source holding the bytes of INPUT under SYMBOL.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}; do not edit.\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const long long ${SYMBOL}_SIZE;\n"
  "const unsigned char ${SYMBOL}[${size} + 1] = {\n${bytes}\n0};\n"
  "const long long ${SYMBOL}_SIZE = ${size};\n")
