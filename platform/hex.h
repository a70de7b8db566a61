// Hexadecimal text of byte arrays, as the digests of downloads are compared.
#pragma once

#include <cstddef>
#include <string>

// Two lower-case characters per byte, high half first, from "0123456789abcdef".
std::string HexLower(const void* bytes, std::size_t count);
