# Installation, laid out with GNUInstallDirs:
#
#   <bindir>/lullabrook                  link to the program
#   <libexecdir>/lullabrook/             the application folder:
#       lullabrook                       the program
#       SoundFiles -> <datadir>/lullabrook/SoundFiles
#       h_point.cur -> <datadir>/lullabrook/h_point.cur
#                                        (the names of cmake/Product.cmake)
#   <datadir>/lullabrook/                the recordings and the cursor, which
#                                        are the same on every architecture
#   <datadir>/applications, metainfo, icons/hicolor   the desktop integration
#   <mandir>/man1/lullabrook.1.gz, <datarootdir>/doc/lullabrook   the manual
#                                        page, the copyright and the changelog
#   <datarootdir>/doc/lullabrook-data    the copyright and the changelog once
#                                        more, for the package of the data
#
# The program finds its folder through /proc/self/exe, which names the real
# file behind the link in <bindir>, and finds its recordings and cursor as
# SoundFiles and h_point.cur in that folder: relative links from there to
# <datadir> keep that layout without a change to the program, and keep the
# installed tree movable as a whole (a package unpacked anywhere runs).
#
# The desktop entry is written at install time with the absolute path of
# the installed program in Exec, so that a launcher finds it whatever the
# user's PATH (~/.local/bin is on none by default).
#
# Components, which are also the parts of the Debian packages
# (cmake/Package.cmake): "program" (the program and the links of the
# application folder) and "desktop" (the desktop integration, the manual
# page and the program's documents) make the package lullabrook; "data"
# (the recordings, the cursor and their documents, the same on every
# architecture) makes lullabrook-data. The desktop integration and the data
# can be installed and checked while the program is not built.

include(GNUInstallDirs)

set(LULLABROOK_INSTALL_APP_DIR ${CMAKE_INSTALL_LIBEXECDIR}/lullabrook)
set(LULLABROOK_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/lullabrook)
set(LULLABROOK_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lullabrook)
# The launcher icons' sizes in pixels, beside the scalable one.
set(LULLABROOK_ICON_SIZES 16 24 32 48 64 128 256)
# Folders made by the installation get these permissions whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(made ${CMAKE_BINARY_DIR}/install-files)

# The files that name the product, its version and its application id,
# configured from cmake/Product.cmake: the desktop entry (whose Exec the
# installation writes, see DesktopEntry.cmake), the AppStream metadata, the
# manual page and the copyright file.
set(LULLABROOK_EXEC "@LULLABROOK_EXEC@")
set(LULLABROOK_DESKTOP_TEMPLATE ${made}/${LULLABROOK_APP_ID}.desktop.in)
set(LULLABROOK_METAINFO ${made}/${LULLABROOK_APP_ID}.metainfo.xml)
configure_file(${LULLABROOK_DESKTOP_DIR}/lullabrook.desktop.in ${LULLABROOK_DESKTOP_TEMPLATE} @ONLY)
configure_file(${LULLABROOK_DESKTOP_DIR}/lullabrook.metainfo.xml.in ${LULLABROOK_METAINFO} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/lullabrook.1.in ${made}/lullabrook.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${made}/copyright @ONLY)

# --- Files the build makes for the installation ------------------------------

# Every launcher icon is rendered from the one vector drawing that is also
# installed as the scalable icon, so the picture is the same at every size
# (the pixel maps exist at 16 and 32 only, and 24 or 48 pixels are no whole
# multiple of either).
find_program(LULLABROOK_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(LULLABROOK_GZIP gzip REQUIRED)
set(made_files)
foreach(size IN LISTS LULLABROOK_ICON_SIZES)
  set(png ${made}/icons/${LULLABROOK_APP_ID}-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons
    COMMAND ${LULLABROOK_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${LULLABROOK_ICON_SVG}
    DEPENDS ${LULLABROOK_ICON_SVG}
    COMMENT "Rendering the ${size} x ${size} launcher icon"
    VERBATIM)
  list(APPEND made_files ${png})
endforeach()

# The manual page and the changelog, compressed as Debian wants them: at the
# highest level and without a name or time stamp, so the same bytes each time.
foreach(pair "${made}/lullabrook.1|lullabrook.1.gz" "${CMAKE_SOURCE_DIR}/packaging/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(OUTPUT ${made}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${made}
    COMMAND ${LULLABROOK_GZIP} -9nc ${source} > ${made}/${output}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND made_files ${made}/${output})
endforeach()
add_custom_target(lullabrook_install_files ALL DEPENDS ${made_files})

# The relative links, made here and installed as links.
function(lullabrook_make_link link_dir link_name target_full_path)
  file(RELATIVE_PATH relative "${CMAKE_INSTALL_PREFIX}/${link_dir}" "${target_full_path}")
  file(MAKE_DIRECTORY ${made}/links/${link_dir})
  file(REMOVE ${made}/links/${link_dir}/${link_name})
  file(CREATE_LINK ${relative} ${made}/links/${link_dir}/${link_name} SYMBOLIC)
endfunction()
lullabrook_make_link(${CMAKE_INSTALL_BINDIR} lullabrook
  ${CMAKE_INSTALL_PREFIX}/${LULLABROOK_INSTALL_APP_DIR}/lullabrook)
lullabrook_make_link(${LULLABROOK_INSTALL_APP_DIR} ${LULLABROOK_SOUND_FOLDER}
  ${CMAKE_INSTALL_PREFIX}/${LULLABROOK_INSTALL_DATA_DIR}/${LULLABROOK_SOUND_FOLDER})
lullabrook_make_link(${LULLABROOK_INSTALL_APP_DIR} ${LULLABROOK_CURSOR_NAME}
  ${CMAKE_INSTALL_PREFIX}/${LULLABROOK_INSTALL_DATA_DIR}/${LULLABROOK_CURSOR_NAME})

# --- The program -------------------------------------------------------------

if(TARGET lullabrook)
  install(TARGETS lullabrook RUNTIME DESTINATION ${LULLABROOK_INSTALL_APP_DIR} COMPONENT program)
  # A stripped installation (the package's, or cmake --install --strip)
  # also drops the .comment section: the compilers' version strings, which
  # strip keeps and nothing needs at run time. Debian strips its own
  # packages of it too.
  string(CONFIGURE [[
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND "@CMAKE_OBJCOPY@" --remove-section=.comment
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@LULLABROOK_INSTALL_APP_DIR@/lullabrook"
        RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "objcopy could not remove the program's .comment section")
      endif()
    endif()
  ]] strip_code @ONLY)
  install(CODE "${strip_code}" COMPONENT program)
  install(FILES ${made}/links/${CMAKE_INSTALL_BINDIR}/lullabrook
    DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${made}/links/${LULLABROOK_INSTALL_APP_DIR}/${LULLABROOK_SOUND_FOLDER}
    ${made}/links/${LULLABROOK_INSTALL_APP_DIR}/${LULLABROOK_CURSOR_NAME}
    DESTINATION ${LULLABROOK_INSTALL_APP_DIR} COMPONENT program)
endif()

# --- The data ----------------------------------------------------------------

set(sound_paths)
foreach(name IN LISTS LULLABROOK_SOUND_FILES)
  list(APPEND sound_paths "${LULLABROOK_SOUND_DIR}/${name}")
endforeach()
install(FILES ${sound_paths} DESTINATION ${LULLABROOK_INSTALL_DATA_DIR}/${LULLABROOK_SOUND_FOLDER} COMPONENT data)
install(FILES ${LULLABROOK_CURSOR_FILE} DESTINATION ${LULLABROOK_INSTALL_DATA_DIR} COMPONENT data)
# Every Debian package carries its own copyright file and changelog.
install(FILES ${made}/copyright ${made}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/lullabrook-data COMPONENT data)

# --- The desktop integration, the manual page and the documents --------------

string(CONFIGURE [[
  set(LULLABROOK_DESKTOP_TEMPLATE "@LULLABROOK_DESKTOP_TEMPLATE@")
  set(LULLABROOK_DESKTOP_STAGING "@made@/desktop")
  set(LULLABROOK_DESKTOP_BINDIR "@CMAKE_INSTALL_BINDIR@")
  set(LULLABROOK_DESKTOP_DESTINATION "@CMAKE_INSTALL_DATADIR@/applications")
  include("@CMAKE_CURRENT_LIST_DIR@/DesktopEntry.cmake")
]] desktop_code @ONLY)
install(CODE "${desktop_code}" COMPONENT desktop)
install(FILES ${LULLABROOK_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
foreach(size IN LISTS LULLABROOK_ICON_SIZES)
  install(FILES ${made}/icons/${LULLABROOK_APP_ID}-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${LULLABROOK_APP_ID}.png COMPONENT desktop)
endforeach()
install(FILES ${LULLABROOK_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${LULLABROOK_APP_ID}.svg COMPONENT desktop)

install(FILES ${made}/lullabrook.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop)
install(FILES ${made}/copyright ${made}/changelog.gz
  DESTINATION ${LULLABROOK_INSTALL_DOC_DIR} COMPONENT desktop)

# The fonts the windows are drawn in are not installed with the program;
# say which packages hold them (see Runtime::installFontSubstitutions).
install(CODE [[message(STATUS "Lullabrook draws its windows in Comic Neue and Liberation Sans: on Debian the packages fonts-comic-neue and fonts-liberation2")]] COMPONENT desktop)
