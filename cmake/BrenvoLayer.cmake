# brenvo_layer(NAME DEPENDS lower... PACKAGES ... PRIVATE_PACKAGES ...) makes the static library
# of one source folder. PACKAGES reach every layer above; PRIVATE_PACKAGES only this layer's own
# sources, so that the layers above cannot include their headers.
#
# Headers are included as "<layer>/<file>.h". Every layer gets a private include folder in the
# build tree that holds a single link, <layer> -> src/<layer>; a layer sees its own folder and,
# through its PUBLIC dependencies, the folders of the layers below it, and nothing above.
function(brenvo_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PACKAGES;PRIVATE_PACKAGES" ${ARGN})
  set(src_dir "${CMAKE_CURRENT_SOURCE_DIR}")
  set(inc_dir "${CMAKE_BINARY_DIR}/include/${name}")
  file(MAKE_DIRECTORY "${inc_dir}")
  if(NOT EXISTS "${inc_dir}/${name}")
    file(CREATE_LINK "${src_dir}" "${inc_dir}/${name}" SYMBOLIC)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${src_dir}/*.cpp" "${src_dir}/*.c")
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    # A layer whose folder holds only headers so far.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} "${inc_dir}")
  target_link_libraries(${name} ${scope} ${ARG_DEPENDS} ${ARG_PACKAGES})
  if(ARG_PRIVATE_PACKAGES)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_PACKAGES})
  endif()
endfunction()
