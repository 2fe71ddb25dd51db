# Leaves in BUILD/publish/ the page's files and nothing else, for any static
# web server: the page (its HTML and manifest, and its scripts and style
# sheets as BUILD holds them, joined), the program, its sprite bank, the icons
# (SOURCE/web/icons/, make_icon's pictures) and the service worker, whose
# cache is named for VERSION and a digest of every file it keeps.
#   cmake -DSOURCE=... -DBUILD=... -DVERSION=... -P publish.cmake
set(out ${BUILD}/publish)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out}/icons)

file(GLOB page RELATIVE ${SOURCE}/web ${SOURCE}/web/*.html ${SOURCE}/web/*.webmanifest)
list(APPEND page page-scripts.js page-styles.css)
set(program starvello.js starvello.wasm starvello.data)
foreach(name ${page} ${program})
  file(COPY_FILE ${BUILD}/${name} ${out}/${name})
endforeach()
file(GLOB icons RELATIVE ${SOURCE}/web ${SOURCE}/web/icons/*.png)
foreach(name ${icons})
  file(COPY_FILE ${SOURCE}/web/${name} ${out}/${name})
endforeach()

set(digests)
set(PAGE_FILES "'./'")
foreach(name ${page} ${program} ${icons})
  file(SHA256 ${out}/${name} digest)
  string(APPEND digests ${digest})
  string(APPEND PAGE_FILES ", '${name}'")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 12 digest)
set(PAGE_VERSION ${VERSION}-${digest})
configure_file(${SOURCE}/web/service-worker.js.in ${out}/service-worker.js @ONLY)
