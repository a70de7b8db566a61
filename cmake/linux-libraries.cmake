# The libraries of the Linux build: libcurl, jansson and LibTomCrypt from the
# system's packages, GLFW and raylib static from TARN_DEPS_PREFIX (built by
# scripts/setup-deps.sh). Gives tarn_engine_libraries and raylib_static.
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
pkg_check_modules(TOMCRYPT REQUIRED IMPORTED_TARGET libtomcrypt)

if(NOT TARN_DEPS_PREFIX OR NOT EXISTS "${TARN_DEPS_PREFIX}/lib/libraylib.a")
  message(FATAL_ERROR "Set TARN_DEPS_PREFIX to the folder that scripts/setup-deps.sh prints")
endif()
add_library(glfw_static STATIC IMPORTED)
set_target_properties(glfw_static PROPERTIES IMPORTED_LOCATION "${TARN_DEPS_PREFIX}/lib/libglfw3.a")
target_link_libraries(glfw_static INTERFACE ${CMAKE_DL_LIBS} Threads::Threads m)
add_library(raylib_static STATIC IMPORTED)
set_target_properties(raylib_static PROPERTIES
  IMPORTED_LOCATION "${TARN_DEPS_PREFIX}/lib/libraylib.a"
  INTERFACE_INCLUDE_DIRECTORIES "${TARN_DEPS_PREFIX}/include")
target_link_libraries(raylib_static INTERFACE glfw_static OpenGL::GL X11::X11 m)
add_library(tarn_engine_libraries INTERFACE)
target_link_libraries(tarn_engine_libraries INTERFACE PkgConfig::CURL PkgConfig::JANSSON PkgConfig::TOMCRYPT)
