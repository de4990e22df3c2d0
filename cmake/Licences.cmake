# The licence texts of the libraries and fonts the client uses, compiled in
# as a Qt resource (":/tavrel/licences/<key>.txt") for the licences page in
# the settings. They are taken from the files the set-up installs: the
# Debian packages' copyright files, the full texts in common-licenses that
# those files refer to, and the licence that comes with Baloo 2.

# Run as a script (-P) it joins the files INPUTS ("|"-separated) into OUT.
if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" inputs "${INPUTS}")
  file(WRITE "${OUT}" "")
  set(first TRUE)
  foreach(input IN LISTS inputs)
    file(READ "${input}" text)
    if(NOT first)
      file(APPEND "${OUT}" "\n\n")
    endif()
    file(APPEND "${OUT}" "${text}")
    set(first FALSE)
  endforeach()
  return()
endif()

set(TAVREL_DEBIAN_DOC_DIR "/usr/share/doc" CACHE PATH "Folder of the Debian packages' copyright files")
set(TAVREL_COMMON_LICENCES_DIR "/usr/share/common-licenses" CACHE PATH "Folder of the common licence texts")
set(TAVREL_BALOO2_LICENCE "${CMAKE_SOURCE_DIR}/third_party/node_modules/@fontsource/baloo-2/LICENSE"
  CACHE FILEPATH "The licence file of the @fontsource/baloo-2 package")

# tavrel_embed_licences(<target>) adds the licence resource to the target.
function(tavrel_embed_licences target)
  set(doc ${TAVREL_DEBIAN_DOC_DIR})
  set(common ${TAVREL_COMMON_LICENCES_DIR})
  # key, then the files whose texts make it up, in order.
  set(entries
    "qt|${common}/LGPL-3|${common}/GPL-3"
    "qcoro|${doc}/libqcoro6core0/copyright"
    "nlohmann-json|${doc}/nlohmann-json3-dev/copyright"
    "qtkeychain|${doc}/libqt6keychain1/copyright"
    "libvterm|${doc}/libvterm0/copyright"
    "material-icons|${doc}/fonts-material-design-icons-iconfont/copyright|${common}/Apache-2.0"
    "manrope|${doc}/fonts-manrope/copyright"
    "baloo-2|${TAVREL_BALOO2_LICENCE}"
    "noto-color-emoji|${doc}/fonts-noto-color-emoji/copyright|${common}/Apache-2.0")

  set(out ${CMAKE_CURRENT_BINARY_DIR}/licences)
  set(files)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(POP_FRONT parts key)
    foreach(src IN LISTS parts)
      if(NOT EXISTS ${src})
        message(FATAL_ERROR "${src} is missing: run scripts/install-deps.sh")
      endif()
    endforeach()
    string(REPLACE ";" "|" inputs "${parts}")
    add_custom_command(
      OUTPUT ${out}/${key}.txt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${CMAKE_COMMAND} -DOUT=${out}/${key}.txt -DINPUTS=${inputs} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPENDS ${parts} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      COMMENT "Collecting the licence text of ${key}"
      VERBATIM)
    list(APPEND files ${out}/${key}.txt)
  endforeach()

  qt_add_resources(${target} tavrel_licences
    PREFIX /tavrel/licences
    BASE ${out}
    FILES ${files})
endfunction()
