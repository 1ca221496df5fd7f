# Helpers shared by every folder: one static library per source folder, one test binary per test folder.

set(GMR_PCH_HEADERS <QString> <QStringList> <QByteArray> <QVariant> <QDateTime> <QHash> <QList>
    <memory> <vector> <string> <functional> <optional>)

function(gmr_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    if(GMR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# One precompiled header serves every library, one every test binary, each built by a target of its own
# kind (a library compiles position-independent code, an executable position-independent executable code,
# and a header serves only code of its own kind). Precompiling once instead of per target saves most of
# the time precompiling took.
function(gmr_pch_anchor name)
    cmake_parse_arguments(ARG "EXECUTABLE" "" "HEADERS;DEPS" ${ARGN})
    if(ARG_EXECUTABLE)
        add_executable(${name} ${PROJECT_SOURCE_DIR}/cmake/pch_anchor_main.cpp)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
    else()
        add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
    gmr_warnings(${name})
endfunction()

# moc's pass runs again when a folder gains or loses a source: it does not look for new sources on its own, so
# in an existing build folder a new file including its own "name.moc" failed to compile. The globs re-run
# the configuration when the files change; a changed list drops the pass's stamp, which runs it again.
function(gmr_moc_follows_sources target sources)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_sources.txt)
    set(previous)
    if(EXISTS ${list_file})
        file(READ ${list_file} previous)
    endif()
    if(NOT previous STREQUAL sources)
        file(WRITE ${list_file} "${sources}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()

# gmr_library(NAME DIRS <dir>... [EXCLUDE|ONLY <regex>] [DEPS ...]) — every source of the folders (not of
# their subfolders unless listed), less the files whose path matches EXCLUDE, or only those matching ONLY.
function(gmr_library name)
    cmake_parse_arguments(ARG "" "EXCLUDE;ONLY" "DIRS;DEPS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
        list(APPEND sources ${found})
    endforeach()
    if(ARG_EXCLUDE AND sources)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    if(ARG_ONLY AND sources)
        list(FILTER sources INCLUDE REGEX "${ARG_ONLY}")
    endif()
    add_library(${name} STATIC ${sources})
    gmr_moc_follows_sources(${name} "${sources}")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_precompile_headers(${name} REUSE_FROM gmr_pch)
    gmr_warnings(${name})
endfunction()

# gmr_test(NAME DIRS <dir> DEPS ... [GUI]) — one GoogleTest binary for a test folder; every test case is a
# CTest entry. GUI binaries run in an offscreen QApplication, the others in a QCoreApplication.
include(GoogleTest)
function(gmr_test name)
    cmake_parse_arguments(ARG "GUI" "" "DIRS;DEPS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
        list(APPEND sources ${found})
    endforeach()
    add_executable(${name} ${sources})
    gmr_moc_follows_sources(${name} "${sources}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE gmr_testmain_gui)
    else()
        target_link_libraries(${name} PRIVATE gmr_testmain_core)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} gmr_testsupport GTest::gtest)
    target_precompile_headers(${name} REUSE_FROM gmr_test_pch)
    target_compile_options(${name} PRIVATE -Winvalid-pch)
    # Tests declare no QObject, so moc's unit is empty and loading the header would be all its cost.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    gmr_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
