# The program's sources by library, one glob per folder, read by the desktop
# build (CMakeLists.txt) and the page's (hosts/web/web.cmake) alike: a new
# source in one of these folders is built by both without being listed. What
# each folder holds and may include is docs/ARCHITECTURE.md's table, which
# tests/scripts/layering.sh checks against these folders.

# The emulated machine. Its PNG files are a library of their own (libpng),
# which the page does without.
file(GLOB MACHINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/machine/*.cpp)
set(PNG_SOURCES ${CMAKE_SOURCE_DIR}/machine/png_file.cpp)
list(REMOVE_ITEM MACHINE_SOURCES ${PNG_SOURCES})

# The program's screens, above the machine and below the hosts.
set(SCREEN_FOLDERS shell editing show effects music)
set(CORE_SOURCES)
foreach(folder ${SCREEN_FOLDERS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND CORE_SOURCES ${sources})
endforeach()
