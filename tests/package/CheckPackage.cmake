# Builds the Debian package of the build with CPack, lints it, unpacks it
# with dpkg -x into a clean folder and checks what a user would get: the
# file name, the dependencies, a stripped program, a compressed manual page
# and changelog, the copyright file, a desktop entry that names the program
# where dpkg puts it, and an unpacked program that answers --version when it
# is started from another folder, with no display.
#
# Input: BUILD_DIR, WORK_DIR (emptied first; the unpacked tree is left in
# WORK_DIR/root for the end-to-end test), VERSION, LINTIAN.

cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/out" "${WORK_DIR}/root" "${WORK_DIR}/elsewhere")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run(dpkg --print-architecture)
string(STRIP "${output}" architecture)
set(deb "${WORK_DIR}/out/lullabrook_${VERSION}_${architecture}.deb")
run("${CMAKE_CPACK_COMMAND}" -G DEB -B "${WORK_DIR}/out" --config "${BUILD_DIR}/CPackConfig.cmake")
if(NOT EXISTS "${deb}")
  file(GLOB made "${WORK_DIR}/out/*.deb")
  message(FATAL_ERROR "no ${deb}; CPack made: ${made}")
endif()

# Lintian: no error. Its other findings are printed for the log.
execute_process(COMMAND "${LINTIAN}" --fail-on error --display-info --pedantic "${deb}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "lintian:\n${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian reports errors")
endif()

set(problems)
run(dpkg-deb --field "${deb}" Depends Recommends)
foreach(expected "fonts-comic-neue" "fonts-liberation2" "libqt6widgets6 (>=" "libsdl2-2.0-0 (>=" "libsndfile1 (>="
    "Recommends: qt6-wayland")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND problems "the control fields lack ${expected}: ${output}")
  endif()
endforeach()

run(dpkg -x "${deb}" "${WORK_DIR}/root")
set(root "${WORK_DIR}/root")
set(program "${root}/usr/libexec/lullabrook/lullabrook")

run(readelf --section-headers "${program}")
if(output MATCHES "\\.symtab|\\.debug_")
  list(APPEND problems "the program is not stripped")
endif()

# gzip -9n: no file name (flags 0), no time stamp, best compression (2).
foreach(gz usr/share/man/man1/lullabrook.1.gz usr/share/doc/lullabrook/changelog.gz)
  if(NOT EXISTS "${root}/${gz}")
    list(APPEND problems "missing: /${gz}")
    continue()
  endif()
  file(READ "${root}/${gz}" header LIMIT 10 HEX)
  if(NOT header MATCHES "^1f8b0800000000000203")
    list(APPEND problems "/${gz} is not compressed with gzip -9n (header ${header})")
  endif()
endforeach()
file(STRINGS "${root}/usr/share/doc/lullabrook/copyright" first LIMIT_COUNT 1)
if(NOT first MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
  list(APPEND problems "the copyright file is not machine-readable: ${first}")
endif()
file(READ "${root}/usr/share/doc/lullabrook/copyright" copyright)
if(NOT copyright MATCHES "\nFiles: \\*\nCopyright: [^\n]+\nLicense: GPL-3\\+\n")
  list(APPEND problems "the copyright file does not put every file under GPL-3+:\n${copyright}")
endif()

file(STRINGS "${root}/usr/share/applications/example.lullabrook.Lullabrook.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=/usr/bin/lullabrook")
  list(APPEND problems "the packaged desktop entry has ${exec}")
endif()

# The unpacked program through its link, from another folder, without a display.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
  "${root}/usr/bin/lullabrook" --version
  WORKING_DIRECTORY "${WORK_DIR}/elsewhere" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "Lullabrook ${VERSION}\n")
  list(APPEND problems "the unpacked program's --version ended with ${result}: ${output}")
endif()

if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "package problems:\n  ${problems}")
endif()
run(dpkg-deb --contents "${deb}")
message(STATUS "package ${deb} built, lint-free of errors and valid:\n${output}")
