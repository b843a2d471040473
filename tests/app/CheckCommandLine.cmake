# The built program's answers to its command line, with no display to
# reach: what it prints where, and its exit status. The runtime folder is a
# private one, so that no running Lullabrook of the user answers instead,
# and deep (over 150 characters, however short the build tree's path), so
# that nothing the program prints depends on the length of its path: a
# local socket's address holds 107 characters at most.
#
# Input: PROGRAM, VERSION, WORK_DIR.

cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
string(REPEAT "deep-runtime-folder/" 8 depth)
set(runtime_dir "${WORK_DIR}/${depth}run")
file(MAKE_DIRECTORY "${runtime_dir}")
file(CHMOD "${runtime_dir}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(usage "usage: lullabrook \\[--help \\| --version \\| --play \\| --pause \\| --toggle\\] \\[--stop-after DURATION\\]")
set(problems)
# The program with the arguments after the three first: its status, and
# its standard output and standard error, matched by regular expressions.
function(expect status output_pattern error_pattern)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
      --unset=QT_QPA_PLATFORM "XDG_RUNTIME_DIR=${runtime_dir}" "${PROGRAM}" ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 20)
  if(NOT result STREQUAL status OR NOT output MATCHES "${output_pattern}" OR NOT error MATCHES "${error_pattern}")
    list(JOIN ARGN " " arguments)
    set(problems ${problems}
      "lullabrook ${arguments}: status ${result} (expected ${status})\n    stdout: ${output}\n    stderr: ${error}"
      PARENT_SCOPE)
  endif()
endfunction()

expect(0 "^${usage}\n\n.*  -v, --version  show the version and end\n" "^$" --help)
expect(0 "^Lullabrook ${VERSION}\n$" "^$" --version)
expect(0 "^Lullabrook ${VERSION}\n$" "^$" -v)
expect(2 "^$" "^lullabrook: unknown option '--bogus'. ${usage}\n$" --bogus)
expect(2 "^$" "^lullabrook: unexpected argument 'now'. ${usage}\n$" now)
# Qt's offscreen platform takes -platform but leaves the X11 option -nograb.
expect(2 "^$" "^lullabrook: unexpected argument '-nograb'. ${usage}\n$" -platform offscreen -nograb)
# A sleep timer's length is hours, minutes and seconds in that order, each
# at most once, 24 hours at most; anything else is refused before a display
# or a running instance is looked for.
foreach(duration "45" "1.5h" "-5m" "45M" "1m1h" "1h1h" "45 m" "1d" "25h" "99999999999s")
  expect(2 "^$" "^lullabrook: '${duration}' is not a duration such as 45m, 1h30m or 90s. ${usage}\n$"
    --stop-after "${duration}")
endforeach()
expect(2 "^$" "^lullabrook: option '--stop-after' needs a duration. ${usage}\n$" --stop-after)
expect(2 "^$" "^lullabrook: '--play' and '--pause' cannot go together. ${usage}\n$" --play --pause)
# No display: one line that names the cause, and status 1, with Qt's default
# platform and with X11's named.
set(no_display "^lullabrook: cannot start: no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set\n$")
expect(1 "^$" "${no_display}")
expect(1 "^$" "${no_display}" -platform xcb)
file(REMOVE_RECURSE "${WORK_DIR}")
if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "command-line problems:\n  ${problems}")
endif()
