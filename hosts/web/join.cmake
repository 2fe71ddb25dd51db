# Joins files into one, in the order given: the page's scripts into one
# script, its style sheets into one sheet. Scripts are kept apart by a ';' so
# that one ending without its semicolon cannot run into the next.
#   cmake -DFROM=dir -DFILES=a.js,b.js -DOUT=file -P join.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(joined "")
foreach(name ${FILES})
  file(READ ${FROM}/${name} text)
  string(APPEND joined "${text}")
  if(OUT MATCHES "\\.js$")
    string(APPEND joined "\n;\n")
  else()
    string(APPEND joined "\n")
  endif()
endforeach()
file(WRITE ${OUT} "${joined}")
