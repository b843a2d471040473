# The Debian package, built by CPack from the installation (cpack -G DEB in
# the build folder): lullabrook_<version>_<architecture>.deb, installed
# under /usr. Its library dependencies are computed from the program by
# dpkg-shlibdeps; the fonts that the program maps its design's fonts to are
# named here (Comic Neue, Liberation Sans: see
# Runtime::installFontSubstitutions). The menus and message boxes use the
# desktop's sans-serif font, which fontconfig, a dependency of Qt's GUI
# library, brings already. Qt's Wayland platform is recommended, so that the
# program runs on a Wayland desktop without XWayland.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lullabrook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${LULLABROOK_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${LULLABROOK_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mixer of looping nature sounds and coloured noise")
set(CPACK_PACKAGE_DESCRIPTION "\
${LULLABROOK_TITLE} plays up to twelve looping sounds at once, each at its own
level: light and heavy waves, light and heavy rain, a stream, a waterfall,
fire, a blizzard, a hurricane, and white, pink and brown noise. One volume
scroll bar per sound mixes them into an ambient setting for relaxation;
Light Rain starts by itself.")

# Installed as under /usr, through DESTDIR: the installation sees its real
# prefix and writes it into the desktop entry.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${LULLABROOK_HOST}/")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-comic-neue, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
