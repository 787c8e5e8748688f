# presenter_add_library(NAME SOURCES... [LIBS ...])
# One static library per subsystem, so the application, the tests and the
# benchmarks link exactly the same code.
function(presenter_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# presenter_add_test(NAME SOURCES... LIBS ... [DISPLAY] [TIMEOUT s])
# Each test runs with its own XDG folders under the build tree, so it never
# touches the user's real cache or configuration. Without DISPLAY it runs on
# Qt's offscreen platform.
function(presenter_add_test name)
    cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test presenter_diagnostics ${ARG_LIBS})
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/cmake/run-test.sh ${home} $<TARGET_FILE:${name}>)
    set(env
        "HOME=${home}"
        "XDG_CACHE_HOME=${home}/cache"
        "XDG_CONFIG_HOME=${home}/config"
        "XDG_DATA_HOME=${home}/data"
        "XDG_RUNTIME_DIR=${home}/runtime"
        "QT_LOGGING_RULES=qt.qpa.*=false")
    if(NOT ARG_DISPLAY)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
    get_property(marked DIRECTORY PROPERTY PRESENTER_SKIPS_MARKED)
    if(NOT marked)
        set_property(DIRECTORY PROPERTY PRESENTER_SKIPS_MARKED TRUE)
        cmake_language(DEFER CALL presenter_mark_skips)
    endif()
endfunction()

# presenter_mark_skips(): every test of the current folder shows a skip as
# skipped in CTest: Qt Test's QSKIP (its totals count a skip and no failure,
# so a test that also failed stays failed) and a script's missing tool
# (tests/support/missing-tool.sh). presenter_add_test calls it at the end of
# its folder, so the folder's other tests are marked too.
function(presenter_mark_skips)
    get_property(tests DIRECTORY PROPERTY TESTS)
    if(tests)
        set_tests_properties(${tests} PROPERTIES SKIP_REGULAR_EXPRESSION
            "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped;is not installed \\(Debian package [^)]*; tools/deps.sh test installs it\\)")
    endif()
endfunction()

# presenter_add_bench(NAME SOURCES... LIBS ...): built with everything, run on
# demand (tools/bench), never part of the test suite.
function(presenter_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
