# cmake -DREADME=<README.md> -DDRAWING=<drawing.txt> -P ReadmeDrawing.cmake
# Fails unless the README's block after "<!-- layers -->" is the drawing the
# build made from cmake/Layers.cmake's layers, and shows the block to paste.
file(READ ${README} readme)
file(READ ${DRAWING} drawing)
string(REGEX MATCH "<!-- layers -->\n```text\n([^`]*)```" block "${readme}")
if(NOT block)
  message(FATAL_ERROR "README.md has no \"<!-- layers -->\" block followed by a text drawing")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL drawing)
  message("README.md's drawing of the layers differs from the build's; it should read:\n\n${drawing}")
  message(FATAL_ERROR "README.md's drawing of the layers is out of date")
endif()
