# The assets as the page packs them: assets/ mirrored into FW_WEB_ASSET_DIR, every PNG
# re-coded as WebP lossless under its own name (to_webp.py checks the pixels), the rest
# copied as they are. The engine tells the two by their bytes, not their names.
set(FW_WEB_ASSET_DIR "${CMAKE_CURRENT_BINARY_DIR}/assets")
find_program(FW_CWEBP cwebp REQUIRED)
set(FW_PYTHON3 /usr/bin/python3)

file(GLOB FW_WEB_SOURCES CONFIGURE_DEPENDS RELATIVE "${FW_ASSET_DIR}" "${FW_ASSET_DIR}/*")
set(FW_WEB_ASSETS "")
foreach(name ${FW_WEB_SOURCES})
  set(src "${FW_ASSET_DIR}/${name}")
  set(out "${FW_WEB_ASSET_DIR}/${name}")
  if(name MATCHES "[.]png$")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${FW_PYTHON3} "${CMAKE_CURRENT_SOURCE_DIR}/to_webp.py" "${src}" "${out}"
      DEPENDS "${src}" "${CMAKE_CURRENT_SOURCE_DIR}/to_webp.py"
      COMMENT "WebP lossless: ${name}" VERBATIM)
  else()
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E copy "${src}" "${out}"
      DEPENDS "${src}" VERBATIM)
  endif()
  list(APPEND FW_WEB_ASSETS "${out}")
endforeach()
file(MAKE_DIRECTORY "${FW_WEB_ASSET_DIR}")
# The folder is packed whole: a file whose source has gone goes too (the glob above
# configures again when the list changes).
file(GLOB FW_WEB_OLD RELATIVE "${FW_WEB_ASSET_DIR}" "${FW_WEB_ASSET_DIR}/*")
foreach(name ${FW_WEB_OLD})
  if(NOT name IN_LIST FW_WEB_SOURCES)
    file(REMOVE "${FW_WEB_ASSET_DIR}/${name}")
  endif()
endforeach()
add_custom_target(web_assets DEPENDS ${FW_WEB_ASSETS})
