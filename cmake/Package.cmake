# The Debian packages, built by CPack from the installation (cpack -G DEB in
# the build folder), installed under /usr:
#
#   lullabrook_<version>_<architecture>.deb   the program, its desktop
#       integration and its manual page (components "program" and
#       "desktop" of cmake/Install.cmake)
#   lullabrook-data_<version>_all.deb   the recordings and the cursor
#       (component "data"), 99 % of the size and the same on every
#       architecture, so that an archive keeps them once for all
#
# The program's library dependencies are computed from it by
# dpkg-shlibdeps; it depends on its data at exactly its own version, since
# the recordings are made by the generator of the same source. The fonts
# that the program maps its design's fonts to are named here (Comic Neue,
# Liberation Sans: see Runtime::installFontSubstitutions), and so is DejaVu
# Sans for the menus and message boxes, which use the desktop's sans-serif
# face: fontconfig, which Qt's GUI library brings, is content with any of
# several font packages, Liberation among them, and with Liberation alone it
# answers sans-serif with Liberation Mono (fontconfig's list for the generic
# family names DejaVu Sans first, and Liberation Sans only as a stand-in for
# Arial). Qt's Wayland platform is recommended, so that the program runs on a
# Wayland desktop without XWayland, and xdg-utils, whose xdg-open the
# web-site buttons call (without it they say that no browser is available).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lullabrook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${LULLABROOK_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${LULLABROOK_CONTACT}")

# Installed as under /usr, through DESTDIR: the installation sees its real
# prefix and writes it into the desktop entry.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

# One package for each group of components. Each description's first line
# is its package's synopsis: CPACK_PACKAGE_DESCRIPTION_SUMMARY is left at
# CPack's default, which CPack would otherwise put in front of both.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_PROGRAM_GROUP main)
set(CPACK_COMPONENT_DESKTOP_GROUP main)
set(CPACK_COMPONENT_DATA_GROUP data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${LULLABROOK_HOST}/")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_MAIN_PACKAGE_NAME lullabrook)
set(CPACK_DEBIAN_MAIN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_MAIN_DESCRIPTION "mixer of looping nature sounds and coloured noise
${LULLABROOK_TITLE} plays up to twelve looping sounds at once, each at its own
level: light and heavy waves, light and heavy rain, a stream, a waterfall,
fire, a blizzard, a hurricane, and white, pink and brown noise. One volume
scroll bar per sound mixes them into an ambient setting for relaxation;
Light Rain starts by itself.")
set(CPACK_DEBIAN_MAIN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS
  "lullabrook-data (= ${PROJECT_VERSION}), fonts-comic-neue, fonts-dejavu-core, fonts-liberation2")
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME lullabrook-data)
set(CPACK_DEBIAN_DATA_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "recordings of nature sounds and coloured noise for ${LULLABROOK_TITLE}
The twelve looping recordings that ${LULLABROOK_TITLE} mixes: light and heavy
waves, light and heavy rain, a stream, a waterfall, fire, a blizzard, a
hurricane, and white, pink and brown noise, synthesised by the project's own
generator, and the pointing-hand cursor of its titles.")
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)

include(CPack)
