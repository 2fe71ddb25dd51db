# Where the program finds its sprite bank, what `cmake --install` puts where,
# and the .deb (`make package`).

option(STARVELLO_LOOK_IN_SOURCE_TREE "Let the program find its sprite bank in the source tree's data folder" ON)
set(STARVELLO_APP_ID "org.example.starvello" CACHE STRING "AppStream component id: the home page's host reversed")
set(STARVELLO_HOMEPAGE "https://starvello.example.org" CACHE STRING "The program's home page")
set(STARVELLO_SCREENSHOT_URL "${STARVELLO_HOMEPAGE}/docs/screenshots" CACHE STRING "Where the screenshots of docs/screenshots are published")
set(STARVELLO_MAINTAINER "STARVELLO developers <starvello@example.org>" CACHE STRING "The package's maintainer")

# The bank beside the binary: the data folder as seen from the binary's folder.
file(RELATIVE_PATH STARVELLO_DATA_FROM_BINARY ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/starvello)
target_compile_definitions(starvello_core PUBLIC
  STARVELLO_DATA_FROM_BINARY="${STARVELLO_DATA_FROM_BINARY}"
  STARVELLO_LOOK_IN_SOURCE_TREE=$<BOOL:${STARVELLO_LOOK_IN_SOURCE_TREE}>)

# The texts that carry the version, the paths and the addresses, and the
# compressed files a Debian package wants.
set(pkg ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/starvello.metainfo.xml.in ${pkg}/${STARVELLO_APP_ID}.metainfo.xml @ONLY)
configure_file(packaging/starvello.6.in ${pkg}/starvello.6 @ONLY)
configure_file(packaging/changelog.in ${pkg}/changelog @ONLY)
configure_file(packaging/copyright.in ${pkg}/copyright @ONLY)
# The screensaver: a small program where screensaver hosts look for one,
# which runs this one with --screensaver, found beside it.
set(STARVELLO_SAVER_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver)
set(STARVELLO_SAVER ${STARVELLO_SAVER_DIR}/starvello)
file(RELATIVE_PATH STARVELLO_FROM_SAVER ${STARVELLO_SAVER_DIR} ${CMAKE_INSTALL_FULL_BINDIR}/starvello)
configure_file(packaging/starvello-screensaver.in ${pkg}/starvello-screensaver @ONLY)
configure_file(packaging/starvello-screensaver.desktop.in ${pkg}/starvello-screensaver.desktop @ONLY)
add_custom_command(OUTPUT ${pkg}/starvello.6.gz ${pkg}/changelog.gz
  COMMAND gzip -9nc ${pkg}/starvello.6 > ${pkg}/starvello.6.gz
  COMMAND gzip -9nc ${pkg}/changelog > ${pkg}/changelog.gz
  DEPENDS ${pkg}/starvello.6 ${pkg}/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(starvello_docs ALL DEPENDS ${pkg}/starvello.6.gz ${pkg}/changelog.gz)

install(TARGETS starvello RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/GLIMMIX.bin DESTINATION ${CMAKE_INSTALL_DATADIR}/starvello)
install(FILES packaging/starvello.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(PROGRAMS ${pkg}/starvello-screensaver DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver RENAME starvello)
install(FILES packaging/starvello.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${pkg}/starvello-screensaver.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers
  RENAME starvello.desktop)
install(FILES ${pkg}/${STARVELLO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg}/starvello.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${pkg}/copyright ${pkg}/changelog.gz README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(size ${STARVELLO_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/starvello.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/icons/scalable/starvello.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The .deb: its dependencies come from the shared libraries the binary links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME starvello)
set(CPACK_PACKAGE_VENDOR "The STARVELLO developers")
set(CPACK_PACKAGE_CONTACT "${STARVELLO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fireworks-display designer and player")
set(CPACK_PACKAGE_DESCRIPTION "Program a display of up to 50 firework routines from 13 tools, pick a
skyline (New York City, San Antonio, San Francisco, or one drawn by hand),
pick up to 15 marches, and run the show: rockets climb over the skyline and
burst while the music plays. A built-in demo display runs about three
minutes, and displays are saved and loaded as files.
.
It re-creates a small 1980s PC program: 320 x 200 four-colour graphics,
colour text screens, one-voice square-wave music and single-key menus, in a
resizable window with real sound.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${STARVELLO_HOMEPAGE}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb_layout.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/deb_epoch.cmake)
set(CPACK_STARVELLO_SOURCE_DIR ${CMAKE_SOURCE_DIR})
include(CPack)
