# Fails when a lower layer of App includes a higher one.
#   cmake -DAPP_DIR=<source>/app -P check_layers.cmake
# Layers, bottom up: api, theme and ui (the kit); models, platform and the
# helpers; widget (components without the controller); the controller and
# root view; screens. Screen areas reach each other only through their
# factory header.
cmake_minimum_required(VERSION 3.25)
if(NOT APP_DIR)
  message(FATAL_ERROR "APP_DIR is not set")
endif()

file(GLOB_RECURSE sources RELATIVE ${APP_DIR} ${APP_DIR}/*.h ${APP_DIR}/*.cpp)
set(violations "")

# The folder (or, for files at the top, the file) an include names.
function(include_target path out)
  string(REGEX MATCH "^[^/]+/" top "${path}")
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

# The area of a path below screens/dashboard/, or empty.
function(area_of path out)
  string(REGEX MATCH "^screens/dashboard/([a-z]+)/" m "${path}")
  set(a "${CMAKE_MATCH_1}")
  if(a STREQUAL "components")
    set(a "")
  endif()
  set(${out} "${a}" PARENT_SCOPE)
endfunction()

set(controller_headers "tavrel.h;main.h;my_app.h;maintenance_aware_client.h")

foreach(src ${sources})
  file(STRINGS ${APP_DIR}/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  include_target("${src}" src_top)
  area_of("${src}" src_area)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    if(inc MATCHES "\\.moc$")
      continue()
    endif()
    include_target("${inc}" inc_top)
    set(bad "")
    if(src_top MATCHES "^(api|theme|ui)/$")
      # The kit: itself and the generated build settings only.
      get_filename_component(src_dir "${src}" DIRECTORY)
      if(inc_top STREQUAL "")
        # A neighbour in its own folder, or the generated settings.
        if(NOT inc STREQUAL "settings.h" AND NOT EXISTS ${APP_DIR}/${src_dir}/${inc})
          set(bad "the UI kit includes ${inc}")
        endif()
      elseif(NOT inc_top MATCHES "^(api|theme|ui)/$")
        set(bad "the UI kit includes ${inc}")
      endif()
    elseif(src_top MATCHES "^(models|platform|widget)/$")
      if(inc IN_LIST controller_headers OR inc_top STREQUAL "screens/")
        set(bad "a lower layer includes ${inc}")
      endif()
    elseif(NOT src_top STREQUAL "screens/")
      # The controller and root view open screens only by destination.
      if(inc_top STREQUAL "screens/" AND NOT inc STREQUAL "screens/destinations.h")
        set(bad "the core includes ${inc}")
      endif()
    endif()
    area_of("${inc}" inc_area)
    if(NOT bad AND inc_area AND NOT inc_area STREQUAL src_area
       AND NOT inc STREQUAL "screens/dashboard/${inc_area}/${inc_area}_screens.h")
      set(bad "reaches into the area ${inc_area}: ${inc}")
    endif()
    if(bad)
      string(APPEND violations "  ${src}: ${bad}\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the layering:\n${violations}")
endif()
list(LENGTH sources count)
message(STATUS "Layering kept in ${count} files")
