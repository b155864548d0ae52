# Includes are spelled from the repository root ("engine/core/Scene.h"), yet no target has the
# root on its include path. Each library publishes the folder its CMakeLists.txt is in, and
# nothing else: an include root in the build tree, build/include/<folder>/, that holds a single
# link <folder> -> the source folder. A target sees its own headers and those of what it links,
# so an include of a layer above it, or of an engine area it does not link, names a file that
# is not there and fails to compile. Executables see the top folder they belong to (app/,
# tests/, bench/), where the helpers they share with their neighbours live.

# Gives `target` the include root that holds `folder` (a path relative to the source root).
function(tarnwick_publish_folder target folder)
  string(REPLACE "/" "." key "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()

# Publishes the folders of every target defined in `dir` (relative to the source root) and
# in the folders below it.
function(tarnwick_publish_layer dir)
  set(source ${CMAKE_SOURCE_DIR}/${dir})
  get_property(targets DIRECTORY ${source} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      string(REGEX REPLACE "/.*" "" top "${dir}")
      tarnwick_publish_folder(${target} ${top})
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      # One that only gathers others (tarnwick_engine) passes their folders on.
      file(GLOB own_headers ${source}/*.h ${source}/*.hpp)
      if(own_headers)
        tarnwick_publish_folder(${target} ${dir})
      endif()
    elseif(type MATCHES "LIBRARY$")
      tarnwick_publish_folder(${target} ${dir})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${source} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${subdir})
    tarnwick_publish_layer(${relative})
  endforeach()
endfunction()
