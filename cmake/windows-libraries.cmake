# The libraries of the Windows build, every one static from TARN_WINDOWS_PREFIX
# (cross-built by scripts/setup-windows-deps.sh): curl on mbedTLS, jansson,
# LibTomCrypt, GLFW and raylib. Programs link statically, so that they need
# no DLL beyond those that Windows ships. Gives tarn_engine_libraries and
# raylib_static, as cmake/linux-libraries.cmake does.
if(NOT TARN_WINDOWS_PREFIX OR NOT EXISTS "${TARN_WINDOWS_PREFIX}/lib/libcurl.a")
  message(FATAL_ERROR "Set TARN_WINDOWS_PREFIX to the folder that scripts/setup-windows-deps.sh prints")
endif()
add_link_options(-static)

# One imported static library of the prefix: tarn_windows_NAME for libNAME.a.
function(tarn_windows_library name)
  add_library(tarn_windows_${name} STATIC IMPORTED)
  set_target_properties(tarn_windows_${name} PROPERTIES
    IMPORTED_LOCATION "${TARN_WINDOWS_PREFIX}/lib/lib${name}.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TARN_WINDOWS_PREFIX}/include")
  target_link_libraries(tarn_windows_${name} INTERFACE ${ARGN})
endfunction()

# The libraries were built with stack protection, whose helpers are in ssp.
tarn_windows_library(mbedcrypto bcrypt ssp)
tarn_windows_library(mbedx509 tarn_windows_mbedcrypto)
tarn_windows_library(mbedtls tarn_windows_mbedx509)
tarn_windows_library(curl tarn_windows_mbedtls advapi32 crypt32 ws2_32 ssp)
target_compile_definitions(tarn_windows_curl INTERFACE CURL_STATICLIB)
tarn_windows_library(jansson ssp)
tarn_windows_library(tomcrypt ssp)
add_library(tarn_engine_libraries INTERFACE)
target_link_libraries(tarn_engine_libraries INTERFACE tarn_windows_curl tarn_windows_jansson tarn_windows_tomcrypt)

tarn_windows_library(glfw3 gdi32 ssp)
tarn_windows_library(raylib tarn_windows_glfw3 opengl32 gdi32 winmm Threads::Threads)
add_library(raylib_static INTERFACE)
target_link_libraries(raylib_static INTERFACE tarn_windows_raylib)
