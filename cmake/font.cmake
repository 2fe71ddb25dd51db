# The 8 x 8 console font, read at build time and compiled in: gen_font turns
# it into font_data.cpp in the build folder.
set(STARVELLO_FONT "/usr/share/consolefonts/Uni2-VGA8.psf.gz" CACHE FILEPATH "8x8 PSF console font")
add_executable(gen_font tools/gen_font.cpp machine/cp437.cpp)
target_include_directories(gen_font PRIVATE ${CMAKE_SOURCE_DIR})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/font_data.cpp
  COMMAND gzip -dc ${STARVELLO_FONT} > ${CMAKE_BINARY_DIR}/font.psf
  COMMAND gen_font ${CMAKE_BINARY_DIR}/font.psf ${CMAKE_BINARY_DIR}/font_data.cpp
  DEPENDS gen_font ${STARVELLO_FONT}
  COMMENT "Compiling in the console font")
