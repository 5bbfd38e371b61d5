# cmake -DTEMPLATE=... -DOUTPUT=... -DPICTURES="page-1.png;page-3.png"
#       -DPUBLISH_DIR=... -D<template variables>... -P make_metainfo.cmake
# Writes the AppStream metainfo with the screenshots of the real window that
# the build took: each picture is copied under its published name into
# PUBLISH_DIR, from where it goes to QUILLON_SCREENSHOT_URL, and the metainfo
# gives that address with the picture's own width and height.
foreach(variable TEMPLATE OUTPUT PICTURES PUBLISH_DIR QUILLON_VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_metainfo.cmake needs -D${variable}=...")
  endif()
endforeach()

file(MAKE_DIRECTORY ${PUBLISH_DIR})
set(number 0)
foreach(picture IN LISTS PICTURES)
  math(EXPR number "${number} + 1")
  # A PNG file: the 8-byte signature, then the IHDR chunk's length and type,
  # then the width and the height as big-endian 32-bit numbers.
  file(READ ${picture} head LIMIT 24 HEX)
  if(NOT head MATCHES "^89504e470d0a1a0a0000000d49484452")
    message(FATAL_ERROR "${picture} is not a PNG picture")
  endif()
  string(SUBSTRING ${head} 32 8 width_hex)
  string(SUBSTRING ${head} 40 8 height_hex)
  math(EXPR SCREENSHOT_${number}_WIDTH "0x${width_hex}")
  math(EXPR SCREENSHOT_${number}_HEIGHT "0x${height_hex}")
  get_filename_component(name ${picture} NAME)
  set(SCREENSHOT_${number}_NAME "quillon-setup-${QUILLON_VERSION}-${name}")
  file(COPY_FILE ${picture} ${PUBLISH_DIR}/${SCREENSHOT_${number}_NAME} ONLY_IF_DIFFERENT)
endforeach()
configure_file(${TEMPLATE} ${OUTPUT}.part @ONLY)
file(RENAME ${OUTPUT}.part ${OUTPUT})
