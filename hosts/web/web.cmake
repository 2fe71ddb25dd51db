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
add_library(starvello_objects OBJECT app/web_main.cpp app/opened_files.cpp ${MACHINE_SOURCES} ${WEB_SOURCES}
  ${CORE_SOURCES} ${CMAKE_BINARY_DIR}/font_data.cpp)
target_include_directories(starvello_objects PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(starvello_objects PRIVATE ${WEB_FLAGS})
# Built for size, the page loads sooner: -Os makes its wasm 13 % smaller. The
# files that run in every frame of a show (the screen, the machine and its
# sound, the browser backend and its audio) keep -O3: at -Os the show costs
# the page's main thread a third more.
target_compile_options(starvello_objects PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Os>)
set_source_files_properties(machine/screen.cpp machine/machine.cpp machine/sound.cpp hosts/web/web_backend.cpp
  hosts/web/web_audio.cpp PROPERTIES COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O3>)
# The bank is preloaded at /data, the one place looked in after the current
# folder (the stored displays); there is no binary to look beside.
target_compile_definitions(starvello_objects PRIVATE
  STARVELLO_SOURCE_DATA="/data"
  STARVELLO_INSTALL_DATA="/data"
  STARVELLO_DATA_FROM_BINARY="."
  STARVELLO_LOOK_IN_SOURCE_TREE=0
  STARVELLO_VERSION="${PROJECT_VERSION}")
set(WEB_LINK_OPTIONS ${WEB_FLAGS}
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_sv_web_check_opened
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/hosts/web/pre.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/hosts/web/storage.js"
  --preload-file ${CMAKE_SOURCE_DIR}/data/GLIMMIX.bin@/data/GLIMMIX.bin)
set(WEB_LINK_DEPENDS ${CMAKE_SOURCE_DIR}/hosts/web/pre.js ${CMAKE_SOURCE_DIR}/hosts/web/storage.js
  ${CMAKE_SOURCE_DIR}/data/GLIMMIX.bin)

# Asyncify lets the program's waits hand the browser its turn, by
# instrumenting the functions that can be on the stack during one. Left to
# itself it instruments every function that may make an indirect call or a
# call that may throw, most of the program, which makes the page's wasm a
# quarter larger. So the program is linked first with the functions' names
# and Asyncify instrumenting main alone (starvello_calls), for
# asyncify_list.js to find from its calls the functions that can reach a
# wait; the page's program instruments only those. (Linked alike, the two
# hold the same functions: linked without Asyncify, they would not.)
set(ASYNCIFY_OPTIONS -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536)
add_executable(starvello_calls $<TARGET_OBJECTS:starvello_objects>)
target_link_options(starvello_calls PRIVATE ${WEB_LINK_OPTIONS} ${ASYNCIFY_OPTIONS} -sASYNCIFY_ONLY=main --profiling-funcs)
set_target_properties(starvello_calls PROPERTIES SUFFIX ".js" LINKER_LANGUAGE CXX LINK_DEPENDS "${WEB_LINK_DEPENDS}")
find_program(WASM_DIS wasm-dis REQUIRED)
set(ASYNCIFY_LIST ${CMAKE_BINARY_DIR}/asyncify_only.txt)
add_custom_command(OUTPUT ${ASYNCIFY_LIST}
  COMMAND ${WASM_DIS} ${CMAKE_BINARY_DIR}/starvello_calls.wasm -o ${CMAKE_BINARY_DIR}/starvello_calls.wat
  COMMAND node ${CMAKE_SOURCE_DIR}/hosts/web/asyncify_list.js ${CMAKE_BINARY_DIR}/starvello_calls.wat
    ${CMAKE_BINARY_DIR}/starvello_calls.js ${ASYNCIFY_LIST}
  DEPENDS starvello_calls ${CMAKE_SOURCE_DIR}/hosts/web/asyncify_list.js)
add_custom_target(asyncify_list DEPENDS ${ASYNCIFY_LIST})

add_executable(starvello $<TARGET_OBJECTS:starvello_objects>)
target_link_options(starvello PRIVATE ${WEB_LINK_OPTIONS} ${ASYNCIFY_OPTIONS} -sASYNCIFY_ONLY=@${ASYNCIFY_LIST})
set_target_properties(starvello PROPERTIES SUFFIX ".js" LINKER_LANGUAGE CXX
  LINK_DEPENDS "${WEB_LINK_DEPENDS};${ASYNCIFY_LIST}")
add_dependencies(starvello asyncify_list)
add_custom_command(TARGET starvello POST_BUILD
  COMMAND node ${CMAKE_SOURCE_DIR}/hosts/web/asyncify_list.js --same ${CMAKE_BINARY_DIR}/starvello.wasm
    ${CMAKE_BINARY_DIR}/starvello_calls.wasm)

# The page around it: web/'s HTML and manifest, copied, and its scripts and
# style sheets each joined into one file (page-scripts.js, page-styles.css):
# a browser fetches at most six files from a server at a time, and on a slow
# network each file after those costs another round trip before the program
# can start. The scripts run in this order.
set(PAGE_SCRIPTS page.js displays.js keybar.js fullscreen.js screen_text.js share.js loop.js loader.js)
set(PAGE_STYLES style.css keybar.css)
file(GLOB PAGE_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/web
  ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.webmanifest)
set(PAGE_OUTPUTS)
foreach(file ${PAGE_FILES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${file})
  list(APPEND PAGE_OUTPUTS ${CMAKE_BINARY_DIR}/${file})
endforeach()
foreach(kind SCRIPTS STYLES)
  set(out ${CMAKE_BINARY_DIR}/page-scripts.js)
  if(kind STREQUAL STYLES)
    set(out ${CMAKE_BINARY_DIR}/page-styles.css)
  endif()
  list(TRANSFORM PAGE_${kind} PREPEND ${CMAKE_SOURCE_DIR}/web/ OUTPUT_VARIABLE sources)
  list(JOIN PAGE_${kind} "," files)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/web -DFILES=${files} -DOUT=${out}
      -P ${CMAKE_SOURCE_DIR}/hosts/web/join.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/hosts/web/join.cmake)
  list(APPEND PAGE_OUTPUTS ${out})
endforeach()
add_custom_target(page ALL DEPENDS ${PAGE_OUTPUTS})

# The folder to publish, made again on every build.
add_custom_target(publish ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR} -DVERSION=${PROJECT_VERSION}
    -P ${CMAKE_SOURCE_DIR}/hosts/web/publish.cmake
  COMMENT "The page to publish: ${CMAKE_BINARY_DIR}/publish/")
add_dependencies(publish starvello page)
