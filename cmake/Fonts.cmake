# The fonts the theme uses, compiled into the program as a Qt resource
# (":/tavrel/fonts/"), so that a built client depends neither on the source
# tree nor on font packages at run time. Only the faces the theme asks for go
# in, all as plain TrueType, so that start-up has nothing to decode.
#
# The files come from the set-up (scripts/install-deps.sh): Baloo 2 from the
# npm package @fontsource/baloo-2 (WOFF2, turned into TTF here), Manrope and
# Material Icons from Debian's font packages.
set(TAVREL_BALOO2_DIR "${CMAKE_SOURCE_DIR}/third_party/node_modules/@fontsource/baloo-2/files"
  CACHE PATH "Folder of the @fontsource/baloo-2 font files")
set(TAVREL_MANROPE_DIR "/usr/share/fonts/truetype/manrope" CACHE PATH "Folder of the Manrope TTF files")
set(TAVREL_MATERIAL_ICONS_DIR "/usr/share/fonts/truetype/material-design-icons-iconfont"
  CACHE PATH "Folder of MaterialIcons-Regular.ttf")

# Weights in use: headings (Baloo 2) 600..800; body texts (Manrope) 300..800.
# Only the latin subset of Baloo 2: it covers German, and its latin-ext sibling
# shares family and style but lacks A-z, so Qt could pick it and fall back.
set(TAVREL_BALOO2_WEIGHTS 600 700 800)
set(TAVREL_MANROPE_FACES Light Regular Medium SemiBold Bold ExtraBold)

find_program(TAVREL_WOFF2_DECOMPRESS woff2_decompress
  DOC "woff2_decompress from Debian's woff2 package (scripts/install-deps.sh installs it)")

# tavrel_embed_fonts(<target>) adds the font resource to the target.
function(tavrel_embed_fonts target)
  if(NOT TAVREL_WOFF2_DECOMPRESS)
    message(FATAL_ERROR "woff2_decompress is missing: run scripts/install-deps.sh")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/fonts)
  set(files)

  foreach(weight IN LISTS TAVREL_BALOO2_WEIGHTS)
    set(src ${TAVREL_BALOO2_DIR}/baloo-2-latin-${weight}-normal.woff2)
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${src} is missing: run scripts/install-deps.sh")
    endif()
    # woff2_decompress writes next to its input; work on a copy in the build tree.
    set(work ${out}/work/baloo-2-latin-${weight}-normal)
    add_custom_command(
      OUTPUT ${out}/Baloo2-${weight}.ttf
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/work
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${work}.woff2
      COMMAND ${TAVREL_WOFF2_DECOMPRESS} ${work}.woff2
      COMMAND ${CMAKE_COMMAND} -E rename ${work}.ttf ${out}/Baloo2-${weight}.ttf
      DEPENDS ${src}
      COMMENT "Converting Baloo 2 ${weight} to TTF"
      VERBATIM)
    list(APPEND files ${out}/Baloo2-${weight}.ttf)
  endforeach()

  set(copies)
  foreach(face IN LISTS TAVREL_MANROPE_FACES)
    list(APPEND copies ${TAVREL_MANROPE_DIR}/Manrope-${face}.ttf)
  endforeach()
  list(APPEND copies ${TAVREL_MATERIAL_ICONS_DIR}/MaterialIcons-Regular.ttf)
  foreach(src IN LISTS copies)
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${src} is missing: run scripts/install-deps.sh")
    endif()
    get_filename_component(name ${src} NAME)
    add_custom_command(
      OUTPUT ${out}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}/${name}
      DEPENDS ${src}
      VERBATIM)
    list(APPEND files ${out}/${name})
  endforeach()

  # Stored uncompressed: registering then reads the bytes in place.
  qt_add_resources(${target} tavrel_fonts
    PREFIX /tavrel/fonts
    BASE ${out}
    FILES ${files}
    OPTIONS --no-compress)
endfunction()
