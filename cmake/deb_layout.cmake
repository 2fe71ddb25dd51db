# Run by CPack between staging the files and packing the .deb: Debian keeps
# games in /usr/games, so the binary moves there from /usr/bin (the bank stays
# at ../share/starvello from it), and the menu entry names it by its full
# path, which works whatever PATH the desktop session has; the screensaver's
# program finds it there.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(EXISTS "${root}/bin/starvello")
  file(MAKE_DIRECTORY "${root}/games")
  file(RENAME "${root}/bin/starvello" "${root}/games/starvello")
  file(GLOB left "${root}/bin/*")
  if(NOT left)
    file(REMOVE_RECURSE "${root}/bin")
  endif()
  set(entry "${root}/share/applications/starvello.desktop")
  file(READ "${entry}" text)
  string(REGEX REPLACE "\nExec=starvello" "\nExec=${CPACK_PACKAGING_INSTALL_PREFIX}/games/starvello" text "${text}")
  file(WRITE "${entry}" "${text}")
  # The screensaver's program runs the binary by its path from there.
  set(saver "${root}/libexec/xscreensaver/starvello")
  if(EXISTS "${saver}")
    file(READ "${saver}" text)
    string(REPLACE "/bin/starvello\"" "/games/starvello\"" text "${text}")
    file(WRITE "${saver}" "${text}")
  endif()
endif()
