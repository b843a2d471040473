# The product's constants, written once. The version is the one of
# project() in the top-level CMakeLists.txt; everything else that the
# program, its installation and its package say about themselves is set
# here. The program reads them from one generated header,
# "product/Product.h" (from Product.h.in); the desktop entry, the AppStream
# metadata, the manual page and the Debian package are configured from the
# same variables.

# The name the user sees: the About window, message boxes, the launcher.
set(LULLABROOK_TITLE Lullabrook)
# The product's web site: a bare host name, also the main window's caption.
set(LULLABROOK_HOST lullabrook.example)
# The reverse-DNS application id: the desktop entry's and the AppStream
# metadata's file names, the launcher icon's name, Qt's desktop file name.
set(LULLABROOK_APP_ID example.lullabrook.Lullabrook)
set(LULLABROOK_VENDOR "The ${LULLABROOK_TITLE} developers")
set(LULLABROOK_CONTACT "${LULLABROOK_VENDOR} <developers@${LULLABROOK_HOST}>")
# The day this version was released (the manual page, the AppStream
# release); packaging/changelog's first entry names the same version.
set(LULLABROOK_RELEASE_DATE 2026-12-18)
# Where the program looks beside itself: the recordings' folder and the
# titles' cursor file, in the application folder.
set(LULLABROOK_SOUND_FOLDER SoundFiles)
set(LULLABROOK_CURSOR_NAME h_point.cur)
# The pictures compiled into the program, as Qt resources under this prefix.
set(LULLABROOK_RESOURCE_PREFIX /lullabrook)
set(LULLABROOK_ICON_RESOURCE_NAME lullabrook.ico)

# The headers generated from the product's constants, from the catalogue of
# recordings (channels/catalogue.txt, read by cmake/Catalogue.cmake) and from
# the mix format (channels/mix_format.txt, cmake/MixFormat.cmake) go under
# one folder of the build, included by their path as a source file would
# be: "product/Product.h", "product/Catalogue.h", "product/MixFormat.h".
set(LULLABROOK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Product.h.in ${LULLABROOK_GENERATED_DIR}/product/Product.h @ONLY)
include(${CMAKE_CURRENT_LIST_DIR}/Catalogue.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MixFormat.cmake)

# The Debian changelog is history and keeps its own entries; its newest one
# must be this version, or the package would say another.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_first LIMIT_COUNT 1)
if(NOT changelog_first MATCHES "^lullabrook \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the first entry is not version ${PROJECT_VERSION} "
    "(project() in CMakeLists.txt): ${changelog_first}")
endif()

add_library(lullabrook_product INTERFACE)
target_include_directories(lullabrook_product INTERFACE ${LULLABROOK_GENERATED_DIR})
