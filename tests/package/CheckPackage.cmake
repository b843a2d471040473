# Builds the Debian packages of the build with CPack (lullabrook, the
# program, and lullabrook-data, its recordings for every architecture),
# lints them, unpacks both with dpkg -x into one clean folder and checks what
# a user would get: the file names, the dependencies, a stripped program, a
# compressed manual page and changelog, the copyright files, a desktop entry
# that names the program where dpkg puts it, a sans-serif face among the
# fonts the package depends on, and an unpacked program that answers
# --version when it is started from another folder, with no display.
#
# Input: BUILD_DIR, WORK_DIR (emptied first; the unpacked tree is left in
# WORK_DIR/root for the end-to-end test), VERSION, LINTIAN, FC_MATCH.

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
set(data_deb "${WORK_DIR}/out/lullabrook-data_${VERSION}_all.deb")
run("${CMAKE_CPACK_COMMAND}" -G DEB -B "${WORK_DIR}/out" --config "${BUILD_DIR}/CPackConfig.cmake")
file(GLOB made "${WORK_DIR}/out/*.deb")
if(NOT made STREQUAL "${data_deb};${deb}")
  message(FATAL_ERROR "CPack made [${made}], not ${deb} and ${data_deb}")
endif()

# Lintian, pedantic and with its experimental and informational tags: not
# one finding. Whatever it says is printed for the log.
execute_process(COMMAND "${LINTIAN}" --pedantic --display-experimental --display-info
    --fail-on error,warning,info,pedantic "${deb}" "${data_deb}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "lintian:\n${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian has findings")
endif()

set(problems)
run(dpkg-deb --field "${deb}" Depends Recommends)
set(depends "${output}")
foreach(expected "lullabrook-data (= ${VERSION})" "fonts-comic-neue" "fonts-dejavu-core" "fonts-liberation2"
    "libqt6widgets6 (>=" "libsdl2-2.0-0 (>=" "libsndfile1 (>=" "Recommends: qt6-wayland, xdg-utils")
  string(FIND "${depends}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND problems "the control fields of lullabrook lack ${expected}: ${depends}")
  endif()
endforeach()
run(dpkg-deb --field "${data_deb}" Architecture)
if(NOT output STREQUAL "all\n")
  list(APPEND problems "lullabrook-data is for the architecture ${output}, not all")
endif()

run(dpkg -x "${deb}" "${WORK_DIR}/root")
run(dpkg -x "${data_deb}" "${WORK_DIR}/root")
set(root "${WORK_DIR}/root")
set(program "${root}/usr/libexec/lullabrook/lullabrook")

run(readelf --section-headers "${program}")
if(output MATCHES "\\.symtab|\\.debug_|\\.comment")
  list(APPEND problems "the program is not stripped of its symbols, debugging data and .comment section")
endif()

# gzip -9n: no file name (flags 0), no time stamp, best compression (2).
foreach(gz usr/share/man/man1/lullabrook.1.gz usr/share/doc/lullabrook/changelog.gz
    usr/share/doc/lullabrook-data/changelog.gz)
  if(NOT EXISTS "${root}/${gz}")
    list(APPEND problems "missing: /${gz}")
    continue()
  endif()
  file(READ "${root}/${gz}" header LIMIT 10 HEX)
  if(NOT header MATCHES "^1f8b0800000000000203")
    list(APPEND problems "/${gz} is not compressed with gzip -9n (header ${header})")
  endif()
endforeach()
foreach(package lullabrook lullabrook-data)
  set(copyright_file "${root}/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright_file}")
    list(APPEND problems "${package} has no copyright file")
    continue()
  endif()
  file(READ "${copyright_file}" copyright)
  if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
    list(APPEND problems "the copyright file of ${package} is not machine-readable")
  endif()
  if(NOT copyright MATCHES "\nFiles: \\*\nCopyright: [^\n]+\nLicense: GPL-3\\+\n")
    list(APPEND problems "the copyright file of ${package} does not put every file under GPL-3+:\n${copyright}")
  endif()
endforeach()

file(STRINGS "${root}/usr/share/applications/example.lullabrook.Lullabrook.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=/usr/bin/lullabrook")
  list(APPEND problems "the packaged desktop entry has ${exec}")
endif()

# The menus and message boxes are drawn in the generic sans-serif face. On a
# system with nothing but the font packages that the program depends on and
# fontconfig's own configuration, fontconfig must answer that family with a
# proportional sans face. The fonts and configuration links are those of
# the installed packages (dpkg -L), in a configuration of their own.
set(fonts "${WORK_DIR}/fonts")
file(MAKE_DIRECTORY "${fonts}/conf.d" "${fonts}/files" "${fonts}/cache" "${fonts}/home")
string(REGEX MATCHALL "fonts-[a-z0-9.+-]+" font_packages "${depends}")
list(JOIN font_packages ", " font_names)
foreach(package fontconfig-config ${font_packages})
  execute_process(COMMAND dpkg --listfiles ${package} RESULT_VARIABLE result OUTPUT_VARIABLE listed ERROR_QUIET)
  if(NOT result EQUAL 0)
    list(APPEND problems "the sans-serif face cannot be checked: ${package} is not installed (scripts/deps)")
    continue()
  endif()
  string(REGEX MATCHALL "/etc/fonts/conf\\.d/[^\n]+\\.conf" confs "${listed}")
  string(REGEX MATCHALL "/usr/share/fonts/[^\n]+\\.(ttf|otf)" faces "${listed}")
  foreach(path IN LISTS confs)
    get_filename_component(name "${path}" NAME)
    file(CREATE_LINK "${path}" "${fonts}/conf.d/${name}" SYMBOLIC)
  endforeach()
  foreach(path IN LISTS faces)
    get_filename_component(name "${path}" NAME)
    file(CREATE_LINK "${path}" "${fonts}/files/${name}" SYMBOLIC)
  endforeach()
endforeach()
file(WRITE "${fonts}/fonts.conf" "<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">
<fontconfig>
  <dir>${fonts}/files</dir>
  <cachedir>${fonts}/cache</cachedir>
  <include>${fonts}/conf.d</include>
</fontconfig>
")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "FONTCONFIG_FILE=${fonts}/fonts.conf"
    "HOME=${fonts}/home" "XDG_CONFIG_HOME=${fonts}/home" "XDG_CACHE_HOME=${fonts}/home"
    "${FC_MATCH}" --format "%{family[0]}|%{spacing}" sans-serif
  RESULT_VARIABLE result OUTPUT_VARIABLE sans ERROR_VARIABLE sans)
set(sans_family "${sans}")
set(sans_spacing "")
if(sans MATCHES "^([^|]*)\\|(.*)$")
  set(sans_family "${CMAKE_MATCH_1}")
  set(sans_spacing "${CMAKE_MATCH_2}")
endif()
if(NOT result EQUAL 0 OR NOT sans_family MATCHES " Sans$" OR sans_spacing MATCHES "^(100|110)$")
  list(APPEND problems "with the fonts of ${font_names} alone, fontconfig answers sans-serif with ${sans_family} (spacing ${sans_spacing}), not a proportional sans face")
endif()
message(STATUS "sans-serif with the fonts of ${font_names} alone: ${sans_family}")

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
foreach(package_file "${deb}" "${data_deb}")
  run(dpkg-deb --contents "${package_file}")
  message(STATUS "package ${package_file} built, lint-free and valid:\n${output}")
endforeach()
