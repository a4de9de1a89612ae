# The tests of the Windows build, cross-built with mingw-w64 and run under
# Wine (scripts/with-wine); `make test-windows` runs them all on one Xvfb
# display (Wine's desktop process is shared by every run):
#   win_unit.<room>  the unit tests that need no POSIX system calls, and
#               the Windows ones (windows/*_test.cpp): the GDI+ codec, XInput
#               loaded at run time, the log on the debugger output, and the
#               game exe's icon, version record and manifest
#   win_gl.<room>    the GL tests, through Wine's opengl32 on llvmpipe
# one entry per room (see rooms.cmake);
#   win_imports the game imports only the DLLs of packaging/windows/dlls.txt,
#               and a planted import outside it is refused.
# The game itself is then played from the zip by scripts/test-windows, which
# reads its window back from Linux (tests/e2e/windows_game_test.cpp).
#
# GoogleTest is built here from Debian's sources (libgtest-dev).
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(QUB_WINE ${PROJECT_SOURCE_DIR}/scripts/with-wine)

add_library(qub_testsupport STATIC
    support/fakeclock.cpp support/glcontext.cpp support/glrecording.cpp
    support/logcapture.cpp support/tickerdrain.cpp
    support/rendererscenarios.cpp support/vertexscenarios.cpp support/drawscenarios.cpp)
target_include_directories(qub_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(qub_testsupport PUBLIC qub gtest PRIVATE qub_warnings)
target_compile_definitions(qub_testsupport PRIVATE
    QUB_SOURCE_DIR="${PROJECT_SOURCE_DIR}/" QUB_BINARY_DIR="${PROJECT_BINARY_DIR}/")

# What reads POSIX files and processes (FIFOs, /proc, evdev, fork, the
# libpng and SDL_image codecs) stays on Linux; so does the game's digest,
# recorded with glibc's rand() and libm.
set(QUB_WIN_UNIT_SKIP art file image luahost log pads evdevpads system game_digest)
file(GLOB QUB_WIN_UNIT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
foreach(skip IN LISTS QUB_WIN_UNIT_SKIP)
    list(REMOVE_ITEM QUB_WIN_UNIT ${CMAKE_CURRENT_SOURCE_DIR}/unit/${skip}_test.cpp)
endforeach()
file(GLOB QUB_WIN_ONLY CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*_test.cpp)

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
# The resources test reads the zip's exe.
target_compile_definitions(qub_win_unit_tests PRIVATE
    QUB_GAME_EXE="$<TARGET_FILE:brevandor_dist>" QUB_VERSION="${PROJECT_VERSION}"
    QUB_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} QUB_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    QUB_VERSION_PATCH=${PROJECT_VERSION_PATCH})
target_link_libraries(qub_win_unit_tests PRIVATE version)
add_dependencies(qub_win_unit_tests brevandor_dist)
# Death tests are left out: what they look for is the assertion's log line,
# which goes to the debugger output on Windows, not to standard error.
set(QUB_WIN_EXCLUDE *DeathTest* SceneTest.ProgrammingErrorsStopTheProgram)
qub_room_tests(win_unit unit SOURCES ${QUB_WIN_UNIT} ${QUB_WIN_ONLY}
    COMMAND ${QUB_WINE} $<TARGET_FILE:qub_win_unit_tests> EXCLUDE ${QUB_WIN_EXCLUDE})

file(GLOB QUB_WIN_GL CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gl/*.cpp)
qub_windows_tests(qub_win_gl_tests ${QUB_WIN_GL})
qub_room_tests(win_gl gl SOURCES ${QUB_WIN_GL}
    COMMAND ${QUB_WINE} $<TARGET_FILE:qub_win_gl_tests> EXCLUDE ${QUB_WIN_EXCLUDE})

# Planted things the tests must see refused (windows/planted/): a DLL that
# claims to be XInput, beside the unit tests where a plain LoadLibrary would
# find it, and a program that imports xinput1_3.dll directly.
add_library(qub_planted_xinput SHARED windows/planted/plantedxinput.c)
set_target_properties(qub_planted_xinput PROPERTIES PREFIX "" OUTPUT_NAME qub-planted-xinput
    RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:qub_win_unit_tests>)
target_link_options(qub_planted_xinput PRIVATE -static-libgcc)
add_dependencies(qub_win_unit_tests qub_planted_xinput)

add_executable(qub_planted_import windows/planted/plantedimport.cpp)
target_link_libraries(qub_planted_import PRIVATE xinput1_3)
add_test(NAME win_imports COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/imports_test.sh
    $<TARGET_FILE:brevandor_dist> $<TARGET_FILE:qub_planted_import>)
set_tests_properties(win_imports PROPERTIES LABELS "packaging;unit")

# The debugger viewer the game's end-to-end runs read its log through.
add_executable(qub_debugview windows/debugview.cpp)
target_link_libraries(qub_debugview PRIVATE qub_warnings)
target_link_options(qub_debugview PRIVATE -mconsole -municode)
