# Installs the build into PREFIX and checks the result: the program in its
# application folder under libexec/, with links from there to its recordings
# and cursor under share/ and a link to it in bin/; the desktop entry, whose
# Exec is the installed program's absolute path, the launcher icons at every
# size, the AppStream metadata, the manual page and the copyright file. The
# entry and the metadata must pass their validators, and the installed
# program, started through its link from another folder, must answer
# --version. A second installation, into DESTDIR under a prefix with a space
# in it, must write that prefix, quoted, and not DESTDIR, into Exec.
#
# Input: BUILD_DIR, APP_DIR, PREFIX, VERSION, DESKTOP_FILE_VALIDATE, APPSTREAMCLI.

cmake_policy(VERSION 3.25)
set(id example.lullabrook.Lullabrook)
set(app "${PREFIX}/libexec/lullabrook")
set(data "${PREFIX}/share/lullabrook")
set(staged "${PREFIX}-destdir")
set(spaced_prefix "/opt/Lullabrook Test")
file(REMOVE_RECURSE "${PREFIX}" "${staged}")

# Without a built program, only the desktop integration and the data are
# installed (and checked), one component after the other.
if(EXISTS "${APP_DIR}/lullabrook")
  set(program TRUE)
  set(components all)
else()
  set(program FALSE)
  set(components desktop data)
endif()
foreach(component IN LISTS components)
  set(only)
  if(NOT component STREQUAL "all")
    set(only --component ${component})
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${only}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "installation failed:\n${output}")
  endif()
endforeach()

set(problems)
macro(expect_file path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    list(APPEND problems "missing: ${path}")
  endif()
endmacro()
macro(expect_link link target)
  if(NOT IS_SYMLINK "${link}")
    list(APPEND problems "${link} is not a link")
  else()
    file(READ_SYMLINK "${link}" actual)
    if(NOT actual STREQUAL "${target}")
      list(APPEND problems "${link} points to ${actual}, not ${target}")
    endif()
  endif()
endmacro()

# The recordings, exactly those the build made, and the cursor, under share/.
file(GLOB built RELATIVE "${APP_DIR}/SoundFiles" "${APP_DIR}/SoundFiles/*")
file(GLOB installed RELATIVE "${data}/SoundFiles" "${data}/SoundFiles/*")
if(NOT built STREQUAL installed)
  list(APPEND problems "installed recordings [${installed}] differ from the build's [${built}]")
endif()
foreach(name IN LISTS built)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${APP_DIR}/SoundFiles/${name}" "${data}/SoundFiles/${name}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND problems "installed ${name} differs from the build's")
  endif()
endforeach()
expect_file("${data}/h_point.cur")

# The desktop entry: the installed program's absolute path in Exec, the
# window class of the program's windows, one main window.
set(desktop "${PREFIX}/share/applications/${id}.desktop")
set(metainfo "${PREFIX}/share/metainfo/${id}.metainfo.xml")
expect_file("${desktop}")
expect_file("${metainfo}")
file(STRINGS "${desktop}" lines)
foreach(expected "Exec=${PREFIX}/bin/lullabrook" "StartupWMClass=Lullabrook" "SingleMainWindow=true")
  if(NOT expected IN_LIST lines)
    list(APPEND problems "the desktop entry has no line ${expected}")
  endif()
endforeach()

# desktop-file-validate before version 1.5 of the desktop entry format (that
# of Debian 12) does not know SingleMainWindow, which 1.5 added: only from
# such a validator is that one complaint let through.
function(validate_desktop_entry path)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${path}" OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(probe "${PREFIX}-probe.desktop")
  file(WRITE "${probe}" "[Desktop Entry]\nVersion=1.5\nType=Application\nName=Probe\nExec=probe\n")
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${probe}" RESULT_VARIABLE knows_1_5 OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE "${probe}")
  if(NOT knows_1_5 EQUAL 0)
    string(REGEX REPLACE "[^\n]*: error: file contains key \"SingleMainWindow\" in group \"Desktop Entry\", but keys extending the format should start with \"X-\"\n?"
      "" output "${output}")
  endif()
  if(NOT output STREQUAL "")
    set(problems ${problems} "desktop-file-validate: ${output}" PARENT_SCOPE)
  endif()
endfunction()
validate_desktop_entry("${desktop}")
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${metainfo}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  list(APPEND problems "appstreamcli validate: ${output}")
endif()

# The launcher icons, each a PNG of its own size, beside the scalable one.
foreach(size 16 24 32 48 64 128 256)
  set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${id}.png")
  if(NOT EXISTS "${png}")
    list(APPEND problems "missing: ${png}")
    continue()
  endif()
  file(READ "${png}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT header MATCHES "^89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    list(APPEND problems "${png} is not a ${size} x ${size} PNG (${width} x ${height})")
  endif()
endforeach()
expect_file("${PREFIX}/share/icons/hicolor/scalable/apps/${id}.svg")
expect_file("${PREFIX}/share/man/man1/lullabrook.1.gz")
expect_file("${PREFIX}/share/doc/lullabrook/copyright")
expect_file("${PREFIX}/share/doc/lullabrook-data/copyright")

# The program in the application folder, the links, and a run through the
# link in bin/ from another folder.
if(program)
  if(NOT EXISTS "${app}/lullabrook" OR IS_SYMLINK "${app}/lullabrook")
    list(APPEND problems "the program is not in ${app}")
  endif()
  expect_link("${PREFIX}/bin/lullabrook" "../libexec/lullabrook/lullabrook")
  expect_link("${app}/SoundFiles" "../../share/lullabrook/SoundFiles")
  expect_link("${app}/h_point.cur" "../../share/lullabrook/h_point.cur")
  if(NOT IS_DIRECTORY "${app}/SoundFiles/." OR NOT EXISTS "${app}/h_point.cur")
    list(APPEND problems "the links of the application folder lead nowhere")
  endif()
  execute_process(COMMAND "${PREFIX}/bin/lullabrook" --version WORKING_DIRECTORY "${BUILD_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "Lullabrook ${VERSION}\n")
    list(APPEND problems "the installed program's --version ended with ${result}: ${output}")
  endif()
endif()

# Into DESTDIR under another prefix: the entry names the program where the
# package will put it, in quotes for the space.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${staged}"
  "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${spaced_prefix}" --component desktop
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(desktop "${staged}${spaced_prefix}/share/applications/${id}.desktop")
if(NOT result EQUAL 0 OR NOT EXISTS "${desktop}")
  list(APPEND problems "the installation into DESTDIR failed: ${output}")
else()
  file(STRINGS "${desktop}" lines REGEX "^Exec=")
  if(NOT lines STREQUAL "Exec=\"${spaced_prefix}/bin/lullabrook\"")
    list(APPEND problems "installed into DESTDIR, the entry has ${lines}")
  endif()
  validate_desktop_entry("${desktop}")
endif()

if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "installation problems:\n  ${problems}")
endif()
file(REMOVE_RECURSE "${PREFIX}" "${staged}")
if(program)
  message(STATUS "installation complete and valid")
else()
  message(STATUS "data installed and valid; the program is not built, so its checks were skipped")
endif()
