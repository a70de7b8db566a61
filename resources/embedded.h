// The resources compiled into the program (see cmake/embed.cmake).
#pragma once

extern const unsigned char EMBEDDED_CACERT[];
extern const long long EMBEDDED_CACERT_SIZE;
extern const unsigned char EMBEDDED_BRICK[];
extern const long long EMBEDDED_BRICK_SIZE;
