# The tests of the Windows build, cross-built with mingw-w64 and run under
# Wine (scripts/with-wine); `make test-windows` runs them all on one Xvfb
# display (Wine's desktop process is shared by every run):
#   win_unit.<room>  the unit tests that need no POSIX system calls, the
#               GDI+ codec and the XInput pads among them (windows/)
#   win_gl.<room>    the GL tests, through Wine's opengl32 on llvmpipe
# one entry per room (see rooms.cmake).
# The game itself is tried by scripts/test-windows-game, which reads its
# window back from Linux.
#
# GoogleTest is built here from Debian's sources (libgtest-dev).
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(QUB_WINE ${PROJECT_SOURCE_DIR}/scripts/with-wine)

add_library(qub_testsupport STATIC
    support/fakeclock.cpp support/glcontext.cpp support/glrecording.cpp
    support/logcapture.cpp support/tickerdrain.cpp)
target_include_directories(qub_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(qub_testsupport PUBLIC qub gtest PRIVATE qub_warnings)

# What reads POSIX files and processes (FIFOs, /proc, evdev, fork, the
# libpng and SDL_image codecs) stays on Linux; so does the game's digest,
# recorded with glibc's rand() and libm.
set(QUB_WIN_UNIT_SKIP art file image luahost log pads evdevpads system game_digest)
file(GLOB QUB_WIN_UNIT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
foreach(skip IN LISTS QUB_WIN_UNIT_SKIP)
    list(REMOVE_ITEM QUB_WIN_UNIT ${CMAKE_CURRENT_SOURCE_DIR}/unit/${skip}_test.cpp)
endforeach()
file(GLOB QUB_WIN_ONLY CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)

function(qub_windows_tests name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE qub_testsupport brevandor_game gtest_main qub_warnings)
    target_compile_definitions(${name} PRIVATE
        QUB_SOURCE_DIR="${PROJECT_SOURCE_DIR}/"
        QUB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/"
        QUB_BINARY_DIR="${PROJECT_BINARY_DIR}/")
    # A console program: GoogleTest writes its report to standard output.
    target_link_options(${name} PRIVATE -mconsole)
endfunction()

qub_windows_tests(qub_win_unit_tests ${QUB_WIN_UNIT} ${QUB_WIN_ONLY})
# Death tests are left out: what they look for is the assertion's log line,
# which goes to the debugger output on Windows, not to standard error.
set(QUB_WIN_EXCLUDE *DeathTest* SceneTest.ProgrammingErrorsStopTheProgram)
qub_room_tests(win_unit unit SOURCES ${QUB_WIN_UNIT} ${QUB_WIN_ONLY}
    COMMAND ${QUB_WINE} $<TARGET_FILE:qub_win_unit_tests> EXCLUDE ${QUB_WIN_EXCLUDE})

file(GLOB QUB_WIN_GL CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gl/*.cpp)
qub_windows_tests(qub_win_gl_tests ${QUB_WIN_GL})
qub_room_tests(win_gl gl SOURCES ${QUB_WIN_GL}
    COMMAND ${QUB_WINE} $<TARGET_FILE:qub_win_gl_tests> EXCLUDE ${QUB_WIN_EXCLUDE})
