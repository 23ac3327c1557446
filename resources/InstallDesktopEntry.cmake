# Run by `cmake --install`: the application menu's entry, which starts the
# installed program by its full path (the prefix is known only now), and the
# command <prefix>/bin/quillmarch linked to the program.
set(qm_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(qm_program "${CMAKE_INSTALL_PREFIX}/${QM_PROGRAM_DIR}/quillmarch")

# Exec takes the path in double quotes, with \ " ` $ escaped by a backslash
# and % doubled; the file's own escaping doubles each backslash again.
string(REPLACE "\\" "\\\\" qm_exec "${qm_program}")
string(REPLACE "\"" "\\\"" qm_exec "${qm_exec}")
string(REPLACE "`" "\\`" qm_exec "${qm_exec}")
string(REPLACE "$" "\\$" qm_exec "${qm_exec}")
string(REPLACE "%" "%%" qm_exec "${qm_exec}")
string(REPLACE "\\" "\\\\" qm_exec "${qm_exec}")
set(QM_DESKTOP_EXEC "\"${qm_exec}\"")
string(REPLACE "\\" "\\\\" QM_DESKTOP_TRYEXEC "${qm_program}")

set(qm_entry "${qm_root}/${QM_DATADIR}/applications/quillmarch.desktop")
message(STATUS "Installing: ${qm_entry}")
configure_file("${QM_DESKTOP_TEMPLATE}" "${qm_entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${qm_entry}")

set(qm_link "${qm_root}/${QM_BINDIR}/quillmarch")
message(STATUS "Installing: ${qm_link}")
file(MAKE_DIRECTORY "${qm_root}/${QM_BINDIR}")
file(REMOVE "${qm_link}")
file(CREATE_LINK "${QM_BIN_LINK}" "${qm_link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${qm_link}")
