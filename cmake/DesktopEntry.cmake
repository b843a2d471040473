# Run by the installation: writes the desktop entry with the absolute path
# of the installed program in Exec, under the prefix of this installation
# (which "cmake --install --prefix" may give only now) and into DESTDIR when
# that is set (a package build), where the path written stays the one the
# program will have once the package is installed.
#
# Input: LULLABROOK_DESKTOP_TEMPLATE (the entry with @LULLABROOK_EXEC@ in
# Exec), LULLABROOK_DESKTOP_STAGING (a folder of the build),
# LULLABROOK_DESKTOP_BINDIR and LULLABROOK_DESKTOP_DESTINATION (relative to
# the prefix, or absolute).

foreach(dir BINDIR DESTINATION)
  if(IS_ABSOLUTE "${LULLABROOK_DESKTOP_${dir}}")
    set(full_${dir} "${LULLABROOK_DESKTOP_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${LULLABROOK_DESKTOP_${dir}}")
  endif()
  cmake_path(NORMAL_PATH full_${dir})
endforeach()
set(program "${full_BINDIR}/lullabrook")
cmake_path(NORMAL_PATH program)

# The program as one argument of Exec: a path with any of the reserved
# characters goes in double quotes, with ", `, $ and \ escaped inside them;
# then, as in every string value of the entry, each backslash is doubled. A
# percent sign is doubled, as it starts a field code.
if(program MATCHES "[\n\r]")
  message(FATAL_ERROR "the program's path has a line break, which a desktop entry cannot hold: ${program}")
endif()
set(exec "${program}")
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()

file(READ "${LULLABROOK_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@LULLABROOK_EXEC@" "${exec}" entry "${entry}")
# Staged under a name of this installation's own, so that two installations
# running at once (tests, a package build) never share the file.
string(MD5 key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
cmake_path(GET LULLABROOK_DESKTOP_TEMPLATE STEM LAST_ONLY name)
set(staged "${LULLABROOK_DESKTOP_STAGING}/${key}/${name}")
file(WRITE "${staged}" "${entry}")
file(INSTALL "${staged}" DESTINATION "${full_DESTINATION}"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
