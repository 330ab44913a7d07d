# Fails when a source file includes a file of a higher layer.
#
# The layers are the top folders, lowest first: platform, Zedirivez, RadOzar, src, app. A file may include
# files of its own layer and of the layers below it; tests/, bench/ and the third-party headers are outside
# the order. An include is resolved as the compiler resolves it: a quoted name next to the including file
# first, then under the source root (the one include folder of the project).
#
#   cmake -DSOURCE_DIR=<root> -P cmake/CheckLayers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()
get_filename_component(root "${SOURCE_DIR}" ABSOLUTE)
set(layers platform Zedirivez RadOzar src app)

# The rank of the layer that holds `path` (relative to the root), or -1 outside the layers.
function(layer_rank path out)
  string(REGEX REPLACE "/.*" "" top "${path}")
  list(FIND layers "${top}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

set(violations "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE "${root}"
       "${root}/${layer}/*.h" "${root}/${layer}/*.hpp" "${root}/${layer}/*.cpp" "${root}/${layer}/*.cc")
  foreach(source IN LISTS sources)
    layer_rank("${source}" own)
    get_filename_component(folder "${root}/${source}" DIRECTORY)
    file(STRINGS "${root}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quoted "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      if(quoted STREQUAL "<")
        set(shown "<${name}>")
      else()
        set(shown "\"${name}\"")
      endif()
      set(target "")
      if(quoted STREQUAL "\"" AND EXISTS "${folder}/${name}")
        set(target "${folder}/${name}")
      elseif(EXISTS "${root}/${name}")
        set(target "${root}/${name}")
      else()
        continue()  # a system or third-party header
      endif()
      get_filename_component(target "${target}" ABSOLUTE)
      file(RELATIVE_PATH relative "${root}" "${target}")
      layer_rank("${relative}" rank)
      if(rank GREATER own)
        list(APPEND violations "${source}: #include ${shown} reaches ${relative}, a higher layer")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  foreach(violation IN LISTS violations)
    message(NOTICE "upward include: ${violation}")
  endforeach()
  list(LENGTH violations count)
  list(JOIN layers ", " order)
  message(FATAL_ERROR "${count} include(s) run upward through the layers (${order}, lowest first)")
endif()
message(STATUS "No include runs upward through the layers.")
