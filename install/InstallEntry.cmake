# One program's link in bin/ and its desktop entry, at install time:
# X_ENTRY_PROGRAM (its name), X_ENTRY_FOLDER (where it is, under the
# prefix), X_ENTRY_TEMPLATE (the entry with @X_PROGRAM@ for its command).
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${prefix}/bin")
file(CREATE_LINK "../${X_ENTRY_FOLDER}/${X_ENTRY_PROGRAM}" "${prefix}/bin/${X_ENTRY_PROGRAM}" SYMBOLIC)
# The entry names the program by its installed path, so it starts from a
# prefix that is not on PATH too; quoted, with the characters the entry
# format reserves inside quotes escaped.
set(X_PROGRAM "${CMAKE_INSTALL_PREFIX}/bin/${X_ENTRY_PROGRAM}")
string(REPLACE "\\" "\\\\" X_PROGRAM "${X_PROGRAM}")
foreach(reserved "\"" "`" "$")
  string(REPLACE "${reserved}" "\\${reserved}" X_PROGRAM "${X_PROGRAM}")
endforeach()
set(X_PROGRAM "\"${X_PROGRAM}\"")
set(entry "${prefix}/share/applications/quorvale-${X_ENTRY_PROGRAM}.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${X_ENTRY_TEMPLATE}" "${entry}" @ONLY)
