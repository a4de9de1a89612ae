# The tests of the browser build (`make test-web`):
#   web_unit.<room>  the unit tests that need no process and no file of
#                the host, built with em++ and run under node (unit/, and
#                the browser's own in web/), one entry per room
#   web_serve    scripts/serve-web: the isolation headers, the loopback and
#                its names, nothing served but the page's own files, gzip
#                and caching, port errors (also through make play-web),
#                slow and many clients (web/serve_test.py)
#   web_browser  the page served by scripts/serve-web on 127.0.0.1 and
#                played in headless Chromium, with keys, a pad and touch;
#                its layout; the page opened wrong (web/browser_test.mjs)
#
# GoogleTest is built here from Debian's sources (googletest).
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

find_program(QUB_NODE node REQUIRED)
# This Emscripten's output runs under newer node only without its fetch.
set(QUB_NODE_RUN ${QUB_NODE} --no-experimental-fetch)

add_library(qub_testsupport STATIC
    support/fakeclock.cpp support/glrecording.cpp support/logcapture.cpp
    support/tickerdrain.cpp
    support/rendererscenarios.cpp support/vertexscenarios.cpp support/drawscenarios.cpp)
target_include_directories(qub_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(qub_testsupport PUBLIC qub gtest PRIVATE qub_warnings)
target_compile_definitions(qub_testsupport PRIVATE
    QUB_SOURCE_DIR="${PROJECT_SOURCE_DIR}/" QUB_BINARY_DIR="${PROJECT_BINARY_DIR}/")

# What reads files of the host or runs processes (FIFOs, /proc, evdev,
# fork, the codecs on test pictures, Lua scripts, data directories) stays
# with the native suite; so do the tests of the desktop's key numbers and
# the game's digest (recorded with glibc's rand() and libm).
set(QUB_WEB_UNIT_SKIP art file image luahost log pads evdevpads system text game_digest)
file(GLOB QUB_WEB_UNIT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
foreach(skip IN LISTS QUB_WEB_UNIT_SKIP)
    list(REMOVE_ITEM QUB_WEB_UNIT ${CMAKE_CURRENT_SOURCE_DIR}/unit/${skip}_test.cpp)
endforeach()
file(GLOB QUB_WEB_ONLY CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.cpp)

add_executable(qub_web_unit_tests ${QUB_WEB_UNIT} ${QUB_WEB_ONLY})
target_link_libraries(qub_web_unit_tests PRIVATE qub_testsupport brevandor_game gtest_main qub_warnings)
target_compile_definitions(qub_web_unit_tests PRIVATE
    QUB_SOURCE_DIR="${PROJECT_SOURCE_DIR}/"
    QUB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/"
    QUB_BINARY_DIR="${PROJECT_BINARY_DIR}/")
target_compile_options(qub_web_unit_tests PRIVATE -include ${CMAKE_CURRENT_SOURCE_DIR}/web/deathtests.h)
# Threads under node start only from a pool made before main; the ticker's
# and the queue tests' threads are a few at a time. The exit status is
# GoogleTest's. The game's sheet and the font are built in at the paths the
# game's tests look for them, so they read no file of the host.
target_link_options(qub_web_unit_tests PRIVATE -sPTHREAD_POOL_SIZE=8 -sEXIT_RUNTIME=1
    -sINITIAL_MEMORY=512MB
    "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/games/brevandor/data/tiles.png@${PROJECT_SOURCE_DIR}/games/brevandor/data/tiles.png"
    "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/src/data/font.png@${PROJECT_SOURCE_DIR}/src/data/font.png")
# Left out: death tests (they fork, which node cannot); the desktop's key
# table (web/sdlkeys_test.cpp has the browser's); the cases that hold the
# desktop GL's exact calls (alpha test, polygon mode, hints, the GLSL probe,
# integer attributes), which WebGL leaves out by its feature set; and the
# real clock's sleep, which the page's thread never does.
set(QUB_WEB_DESKTOP_GL
    RendererTest.DefaultsEachTakeTheirCallsOnce RendererTest.UnchangedValuesIssueNothing
    RendererTest.AlphaValueChangeAndUnknownCodes RendererTest.ContextRestoresWhatItChanged
    SceneBatchTest.ABatchSetsItsStateOnceAndPutsItBack
    FlatSceneBatchTest.QuadsFromKeptBuffersWithoutDepthTest
    ShaderTest.ProbeFindsTheVersionOnce ShaderTest.ABuildCompilesBothStagesLinksAndListsTheAttributes
    VertexBufferTest.ComponentTypesPickTheirPointerCall
    VideoTest.SetupEndsWithCullingOnAndPolygonsFilled)
qub_room_tests(web_unit unit SOURCES ${QUB_WEB_UNIT} ${QUB_WEB_ONLY}
    COMMAND ${QUB_NODE_RUN} $<TARGET_FILE:qub_web_unit_tests>
    EXCLUDE *DeathTest* SceneTest.ProgrammingErrorsStopTheProgram KeyboardTest.KeyTableNamesNumbersAndSymbols
            ${QUB_WEB_DESKTOP_GL} TimerTest.RealClock)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME web_serve COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/web/serve_test.py
    ${PROJECT_SOURCE_DIR}/scripts/serve-web ${PROJECT_SOURCE_DIR})
set_tests_properties(web_serve PROPERTIES LABELS "packaging;unit")

set(QUB_WEB_NODE_DIR ${PROJECT_BINARY_DIR}/node CACHE PATH "Where npm put puppeteer-core")
add_test(NAME web_browser COMMAND ${QUB_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/browser_test.mjs
    ${QUB_WEB_PAGE_DIR} ${QUB_WEB_NODE_DIR} ${PROJECT_BINARY_DIR}/web-frames)
set_tests_properties(web_browser PROPERTIES LABELS "game;e2e;slow")
