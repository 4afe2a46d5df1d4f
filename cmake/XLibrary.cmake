# x_library(<target> [FOLDERS <role folders...>] [LIBS <our libraries...>]
#           [DEPS <external libraries...>] [TEST_DEPS <libraries...>])
# One static library per folder: every .cpp of the folder and of the role
# folders it names (not of its other sub-folders) goes in; tests/*.cpp
# become one GoogleTest binary, and in a fuzz build (X_FUZZ) each
# fuzz/Fuzz*.cpp one libFuzzer program.
# Our own libraries are always linked as whole archives, so that class and
# unit registrations in object files nobody references by symbol still reach
# the program.
# Unity builds (CMAKE_UNITY_BUILD, used by the test command) put several
# sources in one compile. Xlib's headers define Time, Screen and friends as
# global types, so sources that include them stay on their own.
function(x_unity_exclusions sources)
  foreach(source ${sources})
    file(STRINGS ${source} x11 REGEX "#include <X11/")
    if(x11)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# A test program runs as X_TEST_SHARDS CTest entries, each a GoogleTest
# shard of its tests in one process: one process per test costs more than
# most tests (a sanitizer's start alone), and shards still spread a large
# program over the cores. A single test runs as
# "<program> --gtest_filter=Suite.Name".
set(X_TEST_SHARDS 4 CACHE STRING "CTest entries per test program")
function(x_test_shards program)
  math(EXPR last "${X_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${program}/${shard} COMMAND ${program} --gtest_brief=1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${program}/${shard} PROPERTIES ENVIRONMENT
      "X_SOURCE_DIR=${CMAKE_SOURCE_DIR};X_BINARY_DIR=${CMAKE_BINARY_DIR};GTEST_TOTAL_SHARDS=${X_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan-suppressions.txt")
  endforeach()
endfunction()

# The screens' table: every size at both font resolutions, each monitor
# layout (one, two side by side, two stacked) in several rows, not every
# combination, each row in a locale (<language>_<territory>, UTF-8): most
# in en_US, one row each in de_DE, fr_FR, ja_JP and ar_EG (the locales
# scripts/setup generates), de_DE among the two-core rows.
# x_screens_tests(NAME SCRIPT) adds one CTest test a row,
# NAME_<size>_<dpi>_<monitors>_<locale>, running "bash SCRIPT SOURCE BUILD
# size dpi monitors locale.UTF-8": the rows run side by side, each on an X
# server of its own.
# Not in the sanitizer tree: the rows look at places and pictures, which
# the tours already run there, and two passes of the table would not fit
# CI's time.
# Rows that fail today are run only when asked (DISABLED, named here with
# the fault they find); none now.
set(X_SCREENS_FAILING)
set(X_SCREENS
  800x600:96:one:ar_EG 800x600:144:side:de_DE
  1024x768:96:stacked:en_US 1024x768:144:one:fr_FR
  1280x800:96:side:ja_JP 1280x800:144:stacked:en_US
  1920x1080:96:one:en_US 1920x1080:144:side:en_US)
# The rows a two-core machine runs (scripts/test leaves out those labelled
# "screens-more" there): each size once, each font resolution and each
# monitor layout at least once, at half the table's time.
set(X_SCREENS_TWO_CORES 800x600:144:side:de_DE 1024x768:96:stacked:en_US 1280x800:144:stacked:en_US 1920x1080:96:one:en_US)
function(x_screens_tests name script)
  if(X_SANITIZE)
    return()
  endif()
  foreach(row ${X_SCREENS})
    string(REPLACE ":" ";" fields ${row})
    list(GET fields 0 size)
    list(GET fields 1 dpi)
    list(GET fields 2 monitors)
    list(GET fields 3 locale)
    set(test ${name}_${size}_${dpi}_${monitors}_${locale})
    # A row that fails runs once more, its first report kept above the
    # second: under a heavy load a row has failed once in a while on a
    # window manager's move racing the program's (the wizard restored at
    # its maximised size, 1 px past the work area) and on a cause not yet
    # found; a fault that holds fails both runs. The time limit holds both
    # runs of a loaded machine (one took up to 500 s beside two other
    # test passes).
    add_test(NAME ${test} COMMAND bash -c
      "bash \"$0\" \"$@\" || { echo '-- the row failed; run again'; bash \"$0\" \"$@\"; }"
      ${script} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${size} ${dpi} ${monitors} ${locale}.UTF-8)
    set_tests_properties(${test} PROPERTIES TIMEOUT 1200 SKIP_RETURN_CODE 77
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan-suppressions.txt")
    if(NOT row IN_LIST X_SCREENS_TWO_CORES)
      set_tests_properties(${test} PROPERTIES LABELS screens-more)
    endif()
    if(${test} IN_LIST X_SCREENS_FAILING)
      set_tests_properties(${test} PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endfunction()

function(x_library target)
  cmake_parse_arguments(X "" "" "FOLDERS;LIBS;DEPS;TEST_DEPS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder ${X_FOLDERS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${target} STATIC ${sources})
  x_unity_exclusions("${sources}")
  # One include root for every library, the source root: an include names
  # its file by its path ("platform/rtl/Streams.h",
  # "lumeno/engine/XFoto.Desk.Engine.h", "lumeno/tests/DeskEngineFixture.h").
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(lib ${X_LIBS})
    target_link_libraries(${target} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  target_link_libraries(${target} PUBLIC ${X_DEPS})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${target}_tests ${tests})
    x_unity_exclusions("${tests}")
    target_link_libraries(${target}_tests PRIVATE
      "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>" ${X_TEST_DEPS}
      x_test_main GTest::gtest GTest::gmock)
    # GoogleTest's assertion macros expand to if/else, so a plain
    # "if (x) EXPECT_...;" is correct but draws this warning.
    target_compile_options(${target}_tests PRIVATE -Wno-dangling-else)
    # Test code is mostly GoogleTest macros: optimising it barely changes the
    # run and doubles the compile. The code under test keeps its own flags.
    if(X_TEST_FLAGS)
      separate_arguments(test_flags UNIX_COMMAND "${X_TEST_FLAGS}")
      target_compile_options(${target}_tests PRIVATE ${test_flags})
    endif()
    x_test_shards(${target}_tests)
  endif()
  if(X_FUZZ)
    # The fuzz targets are guided by coverage of the library they link; the
    # test programs' own sources need none of it.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    x_fuzz_targets(${target})
  endif()
endfunction()
