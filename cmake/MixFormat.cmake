# Reads the mix format (channels/mix_format.txt) and writes
# "product/MixFormat.h" from it (cmake/MixFormat.h.in). A line that is not a
# known field with a whole number stops the configure step with the file,
# the line and the cause.

set(mix_format_file ${PROJECT_SOURCE_DIR}/channels/mix_format.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${mix_format_file})
file(STRINGS ${mix_format_file} mix_format_lines)
set(line_number 0)
foreach(line IN LISTS mix_format_lines)
  math(EXPR line_number "${line_number} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([a-z]+)[ \t]*\\|[ \t]*([0-9]+)$")
    message(FATAL_ERROR "${mix_format_file}:${line_number}: not a field and a whole number separated by |: "
      "${line}")
  endif()
  set(field ${CMAKE_MATCH_1})
  set(value ${CMAKE_MATCH_2})
  if(NOT field MATCHES "^(rate|channels|bits)$")
    message(FATAL_ERROR "${mix_format_file}:${line_number}: '${field}' is no field of the mix format "
      "(rate, channels, bits)")
  endif()
  set(LULLABROOK_MIX_${field} ${value})
endforeach()
foreach(field rate channels bits)
  if(NOT DEFINED LULLABROOK_MIX_${field})
    message(FATAL_ERROR "${mix_format_file}: no ${field}")
  endif()
endforeach()
# The sound layer holds 16-bit mono and nothing else; the file names the
# format so that every tool reads it from one place, not so that it can be
# changed by an edit alone.
if(NOT LULLABROOK_MIX_channels EQUAL 1 OR NOT LULLABROOK_MIX_bits EQUAL 16)
  message(FATAL_ERROR "${mix_format_file}: the sound layer mixes 16-bit mono only")
endif()
if(LULLABROOK_MIX_rate LESS 8000 OR LULLABROOK_MIX_rate GREATER 192000)
  message(FATAL_ERROR "${mix_format_file}: a rate of ${LULLABROOK_MIX_rate} Hz is outside 8000 to 192000")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/MixFormat.h.in ${LULLABROOK_GENERATED_DIR}/product/MixFormat.h @ONLY)
