# Every ctest entry carries two labels: its room (the engine layer it tests,
# or the game, the layer checks, the packaging) and its kind:
#   unit  no display: GL calls go to the recorder
#   gl    a display and real OpenGL (gl/, app/, the Windows build's win_gl)
#   e2e   the real game binary, installed game or page, driven as a player
#   slow  beside its kind, on the few entries of more than a few seconds
# so `ctest -L input` runs one room, `ctest -L unit` one kind, and
# `ctest -LE slow` the quick set.
#
# A GoogleTest suite is named <Subject>Test, after the class or the concern
# it tests; the death tests of a subject go in <Subject>DeathTest, which
# GoogleTest runs first. The same subject keeps its name in every binary
# (RendererTest in unit/ and gl/): the entry's prefix says which. Below, each
# room lists its subjects; configuring fails on a suite that is not there.
set(QUB_ROOMS platform base math runtime gpu image render2d input app game layers packaging)

set(QUB_ROOM_base Array Assert Hash Map String)
set(QUB_ROOM_math Matrix Vector)
set(QUB_ROOM_runtime DebugOutput Dict File LatchedFrame Log LuaHost LuaSandbox Mutex PresentLead Profiler Queue System
    Thread Ticker Timer)
set(QUB_ROOM_gpu FrameCapture GlFrame GlRecorder GlThread Renderer Shader ShaderAttrib
    ShaderText VertexBuffer VertexDeclaration VertexType WebGlFeatures)
set(QUB_ROOM_image GdiPlusCodec Image ImageFuzz ImageLoaders PngCodec PngWriter SdlCodec)
set(QUB_ROOM_render2d Camera DepthLazyFrame FlatSceneBatch LazyFrame Scene SceneBatch SceneDraw SceneShaders Text
    TextAlignment TextDraw TextureFormatTable TileSet TileSetSizes TileSetUpload WebTexture)
set(QUB_ROOM_input Controller EvdevMapping EvdevPads EvdevRealCalls FakeEvdev InputDevice
    Keyboard Mouse PadBackend SdlInput SdlJoystick WebKeyboard XInputPads)
set(QUB_ROOM_app MainLoop Video WindowSystem)
set(QUB_ROOM_game Art ArtFrame DepthGame Effects EffectSources GameBinary GameClock GameDigest GameDraw GameWorld Hostile Hud
    PadControls PadPlay Play Wave WaveRules WindowsGame)
set(QUB_ROOM_packaging GameResources)

# The room of `suite`, into `out`; a fatal error when it has none.
function(qub_room_of suite out)
    if(NOT suite MATCHES "^([A-Za-z0-9]+)Test$")
        message(FATAL_ERROR "GoogleTest suite ${suite}: suites are named <Subject>Test (tests/rooms.cmake)")
    endif()
    set(subject ${CMAKE_MATCH_1})
    string(REGEX REPLACE "Death$" "" subject "${subject}")
    foreach(room IN LISTS QUB_ROOMS)
        if(subject IN_LIST QUB_ROOM_${room})
            set(${out} ${room} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "GoogleTest suite ${suite}: no room lists ${subject} (tests/rooms.cmake)")
endfunction()

# The suites that `sources` define, into `out`. Configuring runs again when
# one of them changes, so a new suite is seen.
function(qub_suites_of out)
    set(suites)
    foreach(source IN LISTS ARGN)
        file(STRINGS ${source} lines REGEX "^(TEST|TEST_F)\\(")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
            list(APPEND suites ${suite})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
    set(${out} ${suites} PARENT_SCOPE)
endfunction()

# Labels the entries gtest_discover_tests made of `target` under `prefix`
# (listed in the variable `list` when ctest reads its files): each by its
# suite's room, `kind`, and `slow` when named in SLOW.
function(qub_label_discovered target prefix list kind)
    cmake_parse_arguments(L "" "" "SLOW" ${ARGN})
    get_target_property(sources ${target} SOURCES)
    qub_suites_of(suites ${sources})
    set(script "# Written by tests/rooms.cmake: the labels of the ${prefix}. entries.\n")
    foreach(suite IN LISTS suites)
        qub_room_of(${suite} room)
        string(APPEND script "set(qub_room_${suite} ${room})\n")
    endforeach()
    string(APPEND script "set(qub_slow ${L_SLOW})
foreach(qub_test IN LISTS ${list})
    string(REGEX MATCH \"^${prefix}\\\\.([^.]+)\\\\.\" qub_match \"\${qub_test}\")
    set(qub_labels \${qub_room_\${CMAKE_MATCH_1}} ${kind})
    list(FIND qub_slow \"\${qub_test}\" qub_at)
    if(NOT qub_at EQUAL -1)
        list(APPEND qub_labels slow)
    endif()
    set_tests_properties(\"\${qub_test}\" PROPERTIES LABELS \"\${qub_labels}\")
endforeach()
")
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_labels.cmake)
    file(WRITE ${file} "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# One entry per room of the suites in `sources`, for the builds that run a
# test binary whole under an emulator (Wine, node): <name>.<room>, running
# COMMAND with a filter of that room's suites, less those in EXCLUDE
# (GoogleTest patterns).
function(qub_room_tests name kind)
    cmake_parse_arguments(R "" "" "SOURCES;COMMAND;EXCLUDE" ${ARGN})
    qub_suites_of(suites ${R_SOURCES})
    foreach(suite IN LISTS suites)
        qub_room_of(${suite} room)
        list(APPEND in_${room} ${suite}.*)
    endforeach()
    list(JOIN R_EXCLUDE ":" exclude)
    foreach(room IN LISTS QUB_ROOMS)
        if(in_${room})
            list(JOIN in_${room} ":" filter)
            add_test(NAME ${name}.${room} COMMAND ${R_COMMAND} "--gtest_filter=${filter}-${exclude}")
            set_tests_properties(${name}.${room} PROPERTIES LABELS "${room};${kind}")
        endif()
    endforeach()
endfunction()
