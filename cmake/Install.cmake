# Installation. One application folder, <prefix>/lib/lullabrook, holds the
# program with its SoundFiles folder and its cursor beside it, the layout
# the program expects (it finds its folder through /proc/self/exe, so it
# also works when started through the link in <prefix>/bin). The desktop
# integration goes where desktops look for it: the entry, the icons of the
# hicolor theme and the AppStream metadata.
#
# Components: "program" (the executable and its link) and "data"
# (everything else), so that the data can be installed and checked while the
# program is not built.

set(LULLABROOK_APP_ID example.lullabrook.Lullabrook)
set(LULLABROOK_INSTALL_APP_DIR lib/lullabrook)

if(TARGET lullabrook)
  install(TARGETS lullabrook RUNTIME DESTINATION ${LULLABROOK_INSTALL_APP_DIR} COMPONENT program)
  # A relative link, so that the installed tree can be moved as a whole.
  install(CODE [[
    set(link "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/lullabrook")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
    file(REMOVE "${link}")
    file(CREATE_LINK ../lib/lullabrook/lullabrook "${link}" SYMBOLIC)
    message(STATUS "Installing: ${link} -> ../lib/lullabrook/lullabrook")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
  ]] COMPONENT program)
endif()

set(sound_paths)
foreach(name IN LISTS LULLABROOK_SOUND_FILES)
  list(APPEND sound_paths "${LULLABROOK_SOUND_DIR}/${name}")
endforeach()
install(FILES ${sound_paths} DESTINATION ${LULLABROOK_INSTALL_APP_DIR}/SoundFiles COMPONENT data)
install(FILES ${LULLABROOK_CURSOR_FILE} DESTINATION ${LULLABROOK_INSTALL_APP_DIR} COMPONENT data)

install(FILES ${LULLABROOK_DESKTOP_DIR}/${LULLABROOK_APP_ID}.desktop DESTINATION share/applications COMPONENT data)
install(FILES ${LULLABROOK_DESKTOP_DIR}/${LULLABROOK_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT data)
install(FILES ${LULLABROOK_ICON_PNG_16} DESTINATION share/icons/hicolor/16x16/apps RENAME ${LULLABROOK_APP_ID}.png COMPONENT data)
install(FILES ${LULLABROOK_ICON_PNG_32} DESTINATION share/icons/hicolor/32x32/apps RENAME ${LULLABROOK_APP_ID}.png COMPONENT data)
install(FILES ${LULLABROOK_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps RENAME ${LULLABROOK_APP_ID}.svg COMPONENT data)

# The fonts the windows are drawn in are not installed with the program;
# say which packages hold them (see Runtime::installFontSubstitutions).
install(CODE [[message(STATUS "Lullabrook draws its windows in Comic Neue and Liberation Sans: on Debian the packages fonts-comic-neue and fonts-liberation2")]] COMPONENT data)
