# Runs the two asset generators again into WORK_DIR and compares every file
# they write with what the build wrote into the application folder: the
# generators must make the same bytes on every run.
#
# Input: SOUND_GENERATOR, IMAGE_GENERATOR, PIXMAPS, APP_DIR, ICON_FILE, WORK_DIR.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

execute_process(COMMAND "${SOUND_GENERATOR}" "${WORK_DIR}/SoundFiles" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the sound generator failed: ${result}")
endif()
execute_process(
  COMMAND "${IMAGE_GENERATOR}"
    --icon "${WORK_DIR}/icon.ico" "${PIXMAPS}/cloud-32.txt" "${PIXMAPS}/cloud-16.txt"
    --cursor "${WORK_DIR}/h_point.cur" "${PIXMAPS}/hand-pointer-32.txt" 1 2
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the picture generator failed: ${result}")
endif()

file(GLOB made RELATIVE "${WORK_DIR}/SoundFiles" "${WORK_DIR}/SoundFiles/*")
file(GLOB built RELATIVE "${APP_DIR}/SoundFiles" "${APP_DIR}/SoundFiles/*")
list(LENGTH made count)
if(NOT count EQUAL 12 OR NOT made STREQUAL built)
  message(FATAL_ERROR "made ${count} recordings [${made}], the build has [${built}]")
endif()

set(pairs)
foreach(name IN LISTS made)
  list(APPEND pairs "${WORK_DIR}/SoundFiles/${name}|${APP_DIR}/SoundFiles/${name}")
endforeach()
list(APPEND pairs "${WORK_DIR}/icon.ico|${ICON_FILE}" "${WORK_DIR}/h_point.cur|${APP_DIR}/h_point.cur")
set(differing)
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" files "${pair}")
  list(GET files 0 again)
  list(GET files 1 original)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${again}" "${original}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND differing "${original}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "a second run made different bytes for: ${differing}")
endif()
message(STATUS "a second run made the same bytes for all ${count} recordings, the icon and the cursor")
file(REMOVE_RECURSE "${WORK_DIR}")
