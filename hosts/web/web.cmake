# The program for a web browser (make web): Emscripten into build-web/, which
# then holds the page's files (index.html, its style and scripts), the program
# (starvello.js, starvello.wasm) and the sprite bank (starvello.data) among
# the build's own; build-web/publish/ holds the page's files alone, with the
# icons and the service worker, ready for a web server.
#
# C++ exceptions are Emscripten's JavaScript-based ones: Asyncify, which lets
# the program's waits yield to the browser, does not work with wasm's own.

set(WEB_FLAGS -fexceptions)

# The font tool is built for Node and run by it (the toolchain's emulator),
# with the real file system.
include(cmake/font.cmake)
target_link_options(gen_font PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)

# The machine and the screens as the desktop builds them (cmake/sources.cmake),
# under the browser host.
include(cmake/sources.cmake)
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS hosts/web/*.cpp)
add_executable(starvello app/web_main.cpp app/opened_files.cpp ${MACHINE_SOURCES} ${WEB_SOURCES} ${CORE_SOURCES}
  ${CMAKE_BINARY_DIR}/font_data.cpp)
target_include_directories(starvello PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(starvello PRIVATE ${WEB_FLAGS})
# The bank is preloaded at /data, the one place looked in after the current
# folder (the stored displays); there is no binary to look beside.
target_compile_definitions(starvello PRIVATE
  STARVELLO_SOURCE_DATA="/data"
  STARVELLO_INSTALL_DATA="/data"
  STARVELLO_DATA_FROM_BINARY="."
  STARVELLO_LOOK_IN_SOURCE_TREE=0
  STARVELLO_VERSION="${PROJECT_VERSION}")
target_link_options(starvello PRIVATE ${WEB_FLAGS}
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_sv_web_check_opened
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/hosts/web/pre.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/hosts/web/storage.js"
  --preload-file ${CMAKE_SOURCE_DIR}/data/GLIMMIX.bin@/data/GLIMMIX.bin)
set_target_properties(starvello PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/hosts/web/pre.js;${CMAKE_SOURCE_DIR}/hosts/web/storage.js;${CMAKE_SOURCE_DIR}/data/GLIMMIX.bin")

# The page around it: every file of web/ but the service worker's template.
file(GLOB PAGE_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/web
  ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.css ${CMAKE_SOURCE_DIR}/web/*.js
  ${CMAKE_SOURCE_DIR}/web/*.webmanifest)
set(PAGE_OUTPUTS)
foreach(file ${PAGE_FILES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${file})
  list(APPEND PAGE_OUTPUTS ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_target(page ALL DEPENDS ${PAGE_OUTPUTS})

# The folder to publish, made again on every build.
add_custom_target(publish ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR} -DVERSION=${PROJECT_VERSION}
    -P ${CMAKE_SOURCE_DIR}/hosts/web/publish.cmake
  COMMENT "The page to publish: ${CMAKE_BINARY_DIR}/publish/")
add_dependencies(publish starvello page)
