# Installs the build into PREFIX and checks the result: one application
# folder with the program, its recordings and its cursor; a link to the
# program in bin/; the desktop entry, the icons of the hicolor theme and the
# AppStream metadata, which must pass their validators.
#
# Input: BUILD_DIR, APP_DIR, PREFIX, DESKTOP_FILE_VALIDATE, APPSTREAMCLI.

set(id example.lullabrook.Lullabrook)
set(app "${PREFIX}/lib/lullabrook")
file(REMOVE_RECURSE "${PREFIX}")

# Without a built program, only the data is installed (and checked).
if(EXISTS "${APP_DIR}/lullabrook")
  set(program TRUE)
  set(components)
else()
  set(program FALSE)
  set(components --component data)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${components}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installation failed:\n${output}")
endif()

set(problems)
macro(expect_file path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    list(APPEND problems "missing: ${path}")
  endif()
endmacro()

# The recordings, exactly those the build made, and the cursor, beside the
# program.
file(GLOB built RELATIVE "${APP_DIR}/SoundFiles" "${APP_DIR}/SoundFiles/*")
file(GLOB installed RELATIVE "${app}/SoundFiles" "${app}/SoundFiles/*")
if(NOT built STREQUAL installed)
  list(APPEND problems "installed recordings [${installed}] differ from the build's [${built}]")
endif()
foreach(name IN LISTS built)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${APP_DIR}/SoundFiles/${name}" "${app}/SoundFiles/${name}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND problems "installed ${name} differs from the build's")
  endif()
endforeach()
expect_file("${app}/h_point.cur")

# Desktop integration.
set(desktop "${PREFIX}/share/applications/${id}.desktop")
set(metainfo "${PREFIX}/share/metainfo/${id}.metainfo.xml")
expect_file("${desktop}")
expect_file("${metainfo}")
expect_file("${PREFIX}/share/icons/hicolor/16x16/apps/${id}.png")
expect_file("${PREFIX}/share/icons/hicolor/32x32/apps/${id}.png")
expect_file("${PREFIX}/share/icons/hicolor/scalable/apps/${id}.svg")
execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  list(APPEND problems "desktop-file-validate: ${output}")
endif()
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${metainfo}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  list(APPEND problems "appstreamcli validate: ${output}")
endif()

# The program in the application folder, and the link to it.
if(program)
  if(NOT EXISTS "${app}/lullabrook" OR IS_SYMLINK "${app}/lullabrook")
    list(APPEND problems "the program is not in ${app}")
  endif()
  if(NOT IS_SYMLINK "${PREFIX}/bin/lullabrook")
    list(APPEND problems "bin/lullabrook is not a link")
  else()
    file(READ_SYMLINK "${PREFIX}/bin/lullabrook" target)
    if(NOT target STREQUAL "../lib/lullabrook/lullabrook")
      list(APPEND problems "bin/lullabrook points to ${target}, not ../lib/lullabrook/lullabrook")
    endif()
  endif()
endif()

if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "installation problems:\n  ${problems}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
if(program)
  message(STATUS "installation complete and valid")
else()
  message(STATUS "data installed and valid; the program is not built, so its checks were skipped")
endif()
