# brenvo_layer(NAME DEPENDS lower... PACKAGES ... PRIVATE_PACKAGES ... PRECOMPILE header...) makes
# the static library of one source folder. PACKAGES reach every layer above; PRIVATE_PACKAGES only
# this layer's own sources, so that the layers above cannot include their headers. PRECOMPILE
# names the headers that its units share (brenvo_precompile below).
#
# Headers are included as "<layer>/<file>.h". Every layer gets a private include folder in the
# build tree that holds a single link, <layer> -> src/<layer>; a layer sees its own folder and,
# through its PUBLIC dependencies, the folders of the layers below it, and nothing above.
function(brenvo_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PACKAGES;PRIVATE_PACKAGES;PRECOMPILE" ${ARGN})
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
  if(sources AND ARG_PRECOMPILE)
    brenvo_precompile(${name} ${ARG_PRECOMPILE})
  endif()
endfunction()

# brenvo_precompile(target header...) gives a target's C++ units the headers named, precompiled
# once for the target. clang spends about a third of the time of one of our units parsing the
# toolkit's headers, which nearly every unit includes (and the engine's, in the engine layer);
# the instrumented build, which CI makes from nothing on every run, is built with clang. GCC's
# units gained nothing measurable from a precompiled header: their time goes into optimising and
# into debug information, so a GCC build, whose include mistakes would then go unseen, does
# without.
function(brenvo_precompile target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  foreach(header ${ARGN})
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
endfunction()
