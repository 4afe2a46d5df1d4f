# Files our own programs write at build time: pictures drawn with cairo, the
# built-in ads, the demo pack.
#
# x_generated_file(<program> SOURCE <cpp> OUTPUT <file> COMMENT <text>
#                  [LIBS <our libraries...>] [ARGS <arguments...>] [INTO <library>])
#
# builds <program> from SOURCE (cairo and LIBS, whole), runs it with OUTPUT
# and ARGS, and with INTO builds OUTPUT into that library with its folder on
# the library's include path.
find_package(PkgConfig REQUIRED)
pkg_check_modules(X_GENERATOR_CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo)

function(x_generated_file program)
  cmake_parse_arguments(X "" "SOURCE;OUTPUT;COMMENT;INTO" "LIBS;ARGS" ${ARGN})
  add_executable(${program} ${X_SOURCE})
  foreach(lib ${X_LIBS})
    target_link_libraries(${program} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  target_link_libraries(${program} PRIVATE PkgConfig::X_GENERATOR_CAIRO)
  # The generators' shared headers ("framework/graphics/pictures/CairoPaths.h").
  target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR})
  get_filename_component(folder ${X_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${X_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    # A sanitizer build runs the program too; what cairo keeps until the
    # process ends is no leak of ours.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${program}> ${X_OUTPUT} ${X_ARGS}
    DEPENDS ${program}
    COMMENT "${X_COMMENT}")
  if(X_INTO)
    target_sources(${X_INTO} PRIVATE ${X_OUTPUT})
    target_include_directories(${X_INTO} PRIVATE ${folder})
  endif()
endfunction()
