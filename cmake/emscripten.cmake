# Builds for the browser with Debian's Emscripten (WebGL 1, threads on
# shared memory), against the static libraries scripts/build-web-deps puts
# in build/web/deps/prefix (zlib, libpng, Lua); SDL 1.2, SDL_mixer and GL
# are Emscripten's own.
#   cmake --preset web   (build/web/release)
# emcc needs NODE_PATH=/usr/share/nodejs in the environment (the preset
# sets it). No Emscripten port is used: they download.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT QUB_WEB_DEPS)
    if(DEFINED ENV{QUB_WEB_DEPS})
        set(QUB_WEB_DEPS "$ENV{QUB_WEB_DEPS}")
    else()
        get_filename_component(QUB_WEB_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/web/deps/prefix" ABSOLUTE)
    endif()
endif()
set(QUB_WEB_DEPS "${QUB_WEB_DEPS}" CACHE PATH "Prefix of the libraries built for the browser")
if(NOT EXISTS "${QUB_WEB_DEPS}/lib/pkgconfig/lua5.2.pc")
    message(FATAL_ERROR "No libraries built for the browser in ${QUB_WEB_DEPS}: run `make web-deps` first")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUB_WEB_DEPS)
list(APPEND CMAKE_FIND_ROOT_PATH "${QUB_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${QUB_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Every object of a threaded page is built for shared memory.
set(CMAKE_C_FLAGS_INIT "-pthread")
set(CMAKE_CXX_FLAGS_INIT "-pthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-pthread")

# wasm-ld takes GNU ld's archive flags; CMake knows them only per platform.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
