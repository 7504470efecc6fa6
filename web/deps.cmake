# The libraries of the browser build, as scripts/web.sh builds them into one prefix
# (FW_WEB_PREFIX), under the same target names the desktop build gets from pkg-config.
set(FW_WEB_PREFIX "" CACHE PATH "Prefix holding SDL2, SDL2_mixer, pugixml and libwebp's decoder built with Emscripten")
if(NOT EXISTS "${FW_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in FW_WEB_PREFIX='${FW_WEB_PREFIX}': build with bash scripts/web.sh")
endif()

function(fw_web_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${FW_WEB_PREFIX}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${FW_WEB_PREFIX}/include;${FW_WEB_PREFIX}/include/SDL2")
endfunction()

fw_web_library(PkgConfig::SDL2 libSDL2.a)
fw_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a)
fw_web_library(pugixml::pugixml libpugixml.a)
fw_web_library(PkgConfig::WEBP libwebpdecoder.a)
set_target_properties(PkgConfig::SDL2_MIXER PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::SDL2)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${FW_WEB_PREFIX}/include")
