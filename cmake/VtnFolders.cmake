# One OBJECT library per source folder, in the folder order that
# tools/check-includes.sh holds. Each folder's objects see the folders below
# it (their include paths, definitions and outside libraries) and nothing
# above; its test program links only the folder and those below, so a call
# that climbs the order fails to link there (tools/check-links.sh names it).
#
# vtn_folder(<tree> <folder>
#            [GLOBS <pattern>...]      sources, relative to the current source
#                                      folder (default: <folder>/*.cpp)
#            [BELOW <objs target>...]  the folders directly below
#            [LINK <item>...]          outside libraries (public)
#            [DEFINES <def>...])       private definitions
# makes
#   <tree>_<folder>_objs       the folder's objects (an OBJECT library)
#   <tree>_<folder>_and_below  an INTERFACE library that links the objects
#                              of the folder and of every folder below it
function(vtn_folder tree folder)
  cmake_parse_arguments(F "" "" "GLOBS;BELOW;LINK;DEFINES" ${ARGN})
  set(name ${tree}_${folder}_objs)
  if(NOT F_GLOBS)
    set(F_GLOBS ${folder}/*.cpp)
  endif()
  set(globs)
  foreach(g ${F_GLOBS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${g})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})

  set(closure)
  foreach(b ${F_BELOW})
    get_property(below GLOBAL PROPERTY VTN_CLOSURE_${b})
    list(APPEND closure ${below})
  endforeach()
  list(REMOVE_DUPLICATES closure)

  if(sources)
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${F_BELOW} ${F_LINK})
    if(F_DEFINES)
      target_compile_definitions(${name} PRIVATE ${F_DEFINES})
    endif()
    list(APPEND closure ${name})
  else()
    # A folder without sources yet: it stands in the order and adds nothing.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${F_BELOW} ${F_LINK})
  endif()
  set_property(GLOBAL PROPERTY VTN_CLOSURE_${name} ${closure})

  # Linking an OBJECT library brings its objects only to a direct consumer;
  # the objects of the folders below come as link items.
  add_library(${tree}_${folder}_and_below INTERFACE)
  set(objects)
  foreach(o ${closure})
    list(APPEND objects $<TARGET_OBJECTS:${o}>)
  endforeach()
  target_link_libraries(${tree}_${folder}_and_below INTERFACE ${name} ${objects})
  set_property(GLOBAL APPEND PROPERTY VTN_FOLDERS_${tree} ${name})
endfunction()

# vtn_tree_objects(<var> <tree>): the OBJECT libraries of every folder of a tree.
function(vtn_tree_objects var tree)
  get_property(folders GLOBAL PROPERTY VTN_FOLDERS_${tree})
  set(objs)
  foreach(f ${folders})
    if(TARGET ${f})
      get_target_property(type ${f} TYPE)
      if(type STREQUAL "OBJECT_LIBRARY")
        list(APPEND objs ${f})
      endif()
    endif()
  endforeach()
  set(${var} ${objs} PARENT_SCOPE)
endfunction()

# vtn_tree_library(<name> <tree>): an INTERFACE library with the objects of
# every folder of a tree (the tree's own objects only, not those below it).
function(vtn_tree_library name tree)
  vtn_tree_objects(objs ${tree})
  set(objects)
  foreach(o ${objs})
    list(APPEND objects $<TARGET_OBJECTS:${o}>)
  endforeach()
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${objs} ${objects})
endfunction()
