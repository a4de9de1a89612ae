# Cross-builds for 64-bit Windows with Debian's mingw-w64, posix-threads
# flavour (the win32 one has no std::thread), against the static libraries
# scripts/build-windows-deps puts in build/windows/deps/prefix.
#   cmake --preset windows   (build/windows/release)
# Programs link fully static (libgcc, libstdc++, winpthread too), so an exe
# imports only Windows' own DLLs. Tests run under Wine via scripts/with-wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUB_MINGW_HOST x86_64-w64-mingw32)
# By full name: the plain x86_64-w64-mingw32-g++ may be the win32 flavour.
set(CMAKE_C_COMPILER ${QUB_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUB_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QUB_MINGW_HOST}-windres)
# CMake cannot guess the binutils' prefix from a compiler named ...-posix.
set(CMAKE_AR ${QUB_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUB_MINGW_HOST}-ranlib CACHE FILEPATH "")

if(NOT QUB_WINDOWS_DEPS)
    if(DEFINED ENV{QUB_WINDOWS_DEPS})
        set(QUB_WINDOWS_DEPS "$ENV{QUB_WINDOWS_DEPS}")
    else()
        get_filename_component(QUB_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows/deps/prefix" ABSOLUTE)
    endif()
endif()
set(QUB_WINDOWS_DEPS "${QUB_WINDOWS_DEPS}" CACHE PATH "Prefix of the cross-built libraries")
if(NOT EXISTS "${QUB_WINDOWS_DEPS}/lib/pkgconfig/sdl.pc")
    message(FATAL_ERROR "No cross-built libraries in ${QUB_WINDOWS_DEPS}: run `make windows-deps` first")
endif()
# try_compile projects read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUB_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${QUB_MINGW_HOST} "${QUB_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: a .dll.a would make the program need that DLL.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Only the cross-built .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${QUB_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

get_filename_component(_qub_with_wine "${CMAKE_CURRENT_LIST_DIR}/../scripts/with-wine" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_qub_with_wine}")
