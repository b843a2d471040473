# Reads the catalogue of recordings (channels/catalogue.txt) and writes
# "product/Catalogue.h" from it (cmake/Catalogue.h.in). Sets
# LULLABROOK_SOUND_FILES, the file names in channel order, for the build of
# the recordings and the installation. A line that does not hold a key, a
# file name and a caption stops the configure step with the file, the line
# and the cause.

set(catalogue_file ${PROJECT_SOURCE_DIR}/channels/catalogue.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${catalogue_file})
# Read whole and split by hand: file(STRINGS) would take a semicolon in a
# caption for a list separator.
file(READ ${catalogue_file} catalogue_text)
string(REGEX REPLACE "\r?\n" "\n" catalogue_text "${catalogue_text}")
# The notes go first, each down to an empty line, so that the lines keep
# their numbers.
string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" catalogue_text "${catalogue_text}")
# CMake's lists split at semicolons and keep brackets together, and the
# header writes each field as a C++ string as it stands.
if(catalogue_text MATCHES "[][;\"\\\\]")
  message(FATAL_ERROR "${catalogue_file}: a semicolon, bracket, double quote or backslash, which no key, "
    "file name or caption may hold")
endif()
string(REPLACE "\n" ";" catalogue_lines "${catalogue_text}")

set(catalogue_files "")
set(catalogue_keys "")
set(catalogue_enumerators "")
set(catalogue_rows "")
set(line_number 0)
foreach(line IN LISTS catalogue_lines)
  math(EXPR line_number "${line_number} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE "|" ";" fields "${line}")
  list(LENGTH fields field_count)
  if(NOT field_count EQUAL 3)
    message(FATAL_ERROR "${catalogue_file}:${line_number}: ${field_count} fields where a key, a file name and "
      "a caption belong, separated by |: ${line}")
  endif()
  list(TRANSFORM fields STRIP)
  list(GET fields 0 key)
  list(GET fields 1 file_name)
  list(GET fields 2 caption)
  if(NOT key MATCHES "^[A-Z][A-Za-z0-9]*$")
    message(FATAL_ERROR "${catalogue_file}:${line_number}: the key '${key}' is no CamelCase name")
  endif()
  if(NOT file_name MATCHES "^[^/]+\\.wav$")
    message(FATAL_ERROR "${catalogue_file}:${line_number}: the file name '${file_name}' is no .wav file of "
      "the sound folder")
  endif()
  if(caption STREQUAL "")
    message(FATAL_ERROR "${catalogue_file}:${line_number}: ${key} has no caption")
  endif()
  if(key IN_LIST catalogue_keys OR file_name IN_LIST catalogue_files)
    message(FATAL_ERROR "${catalogue_file}:${line_number}: ${key} or ${file_name} is listed twice")
  endif()
  list(APPEND catalogue_keys "${key}")
  list(APPEND catalogue_files "${file_name}")
  string(APPEND catalogue_enumerators "    ${key},\n")
  string(APPEND catalogue_rows "    {Sound::${key}, \"${file_name}\", \"${caption}\"},\n")
endforeach()
list(LENGTH catalogue_files LULLABROOK_SOUND_COUNT)
if(LULLABROOK_SOUND_COUNT EQUAL 0)
  message(FATAL_ERROR "${catalogue_file}: no recording")
endif()
set(LULLABROOK_SOUND_FILES "${catalogue_files}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/Catalogue.h.in ${LULLABROOK_GENERATED_DIR}/product/Catalogue.h @ONLY)
