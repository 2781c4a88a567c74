# Writes OUTPUT: a C++ source holding every ICONS file's bytes, so the
# program carries its icons inside and needs no asset folder to draw them.
# Run as: cmake -DOUTPUT=<file.cpp> -DICON_DIR=<folder> -P embed_icons.cmake
file(GLOB icons "${ICON_DIR}/*.svg")
list(SORT icons)
set(arrays "")
set(entries "")
set(index 0)
foreach(icon IN LISTS icons)
  get_filename_component(name "${icon}" NAME)
  file(READ "${icon}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kIcon${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${name}\", {kIcon${index}, sizeof kIcon${index}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from assets/icons by scripts/embed_icons.cmake.\n#include \"app/shell/icon_sources.h\"\n\nnamespace velmora {\nnamespace {\n${arrays}\nconstexpr IconSource kIcons[] = {\n${entries}};\n}  // namespace\n\nstd::span<const IconSource> builtin_icons() { return kIcons; }\n\n}  // namespace velmora\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
