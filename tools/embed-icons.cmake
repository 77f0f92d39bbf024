# Writes the C++ source that holds the command pictures of app/res/icons as
# PNG bytes: cmake -DDIR=<icons folder> -DOUT=<source> -P embed-icons.cmake
# A picture is named cmd<command>-<size>.png.
file(GLOB icons ${DIR}/cmd*-*.png)
list(SORT icons)
set(arrays "")
set(table "")
set(n 0)
foreach(icon ${icons})
  get_filename_component(name ${icon} NAME_WE)
  string(REGEX MATCH "^cmd([0-9]+)-([0-9]+)$" match ${name})
  if(NOT match)
    continue()
  endif()
  set(command ${CMAKE_MATCH_1})
  set(size ${CMAKE_MATCH_2})
  file(READ ${icon} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR bytes "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REPLACE "-" "_" symbol ${name})
  string(APPEND arrays "const unsigned char k${symbol}[] = {${hex}};\n")
  string(APPEND table "    {${command}, ${size}, k${symbol}, ${bytes}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from app/res/icons by tools/embed-icons.cmake.\n"
  "#include \"app/res/CommandIcons.h\"\n\nnamespace {\n${arrays}}  // namespace\n\n"
  "const CommandIcons::Entry CommandIcons::kEntries[] = {\n${table}    {0, 0, nullptr, 0},\n};\n"
  "const unsigned CommandIcons::kCount = ${n};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
