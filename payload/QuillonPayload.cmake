# Where the demonstration payload is built, and how to append it to a program.
# Included by payload/CMakeLists.txt and by any directory that builds a program
# carrying the payload (which may be processed before payload/ is).

set(QUILLON_BOOT_SECTOR ${PROJECT_BINARY_DIR}/payload/boot/boot_sector.bin)
set(QUILLON_DISKETTE_IMAGE ${PROJECT_BINARY_DIR}/payload/diskette/quillon-demo-diskette.img)

# The payload's members, in archive order; their file names are the member names.
set(QUILLON_PAYLOAD_MEMBER_DIR ${PROJECT_BINARY_DIR}/payload/members)
set(QUILLON_PAYLOAD_MEMBERS
  "${QUILLON_PAYLOAD_MEMBER_DIR}/diskbldr.img"
  "${QUILLON_PAYLOAD_MEMBER_DIR}/Quillon Getting Started Manual.htm"
  "${QUILLON_PAYLOAD_MEMBER_DIR}/Quillon Getting Started Manual.pdf"
  "${QUILLON_PAYLOAD_MEMBER_DIR}/Quillon Advanced Manual.htm"
  "${QUILLON_PAYLOAD_MEMBER_DIR}/Quillon Advanced Manual.pdf")

# The pictures of the wizard's pages that the Getting Started Manual shows.
set(QUILLON_MANUAL_PICTURE_DIR ${PROJECT_BINARY_DIR}/payload/manuals/pictures)

# The payload on its own: an archive with an empty host prefix.
set(QUILLON_PAYLOAD_ARCHIVE ${PROJECT_BINARY_DIR}/payload/quillon-payload.arc)

# quillon_append_payload(TARGET <executable target> OUTPUT <path>)
# Builds OUTPUT in the default build: the target's executable with the payload
# archive appended (qarc create --host), so that the program finds its members
# at its own end. The host's bytes stay unchanged in front of the archive.
# The custom target <target>_with_payload builds OUTPUT on its own.
function(quillon_append_payload)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;OUTPUT" "")
  if(NOT ARG_TARGET OR NOT ARG_OUTPUT OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: quillon_append_payload(TARGET <executable target> OUTPUT <path>)")
  endif()
  if(QUILLON_FUZZ)
    return()  # the fuzz build makes no payload
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND qarc create ${ARG_OUTPUT} --host $<TARGET_FILE:${ARG_TARGET}> ${QUILLON_PAYLOAD_MEMBERS}
    COMMAND chmod +x ${ARG_OUTPUT}
    DEPENDS ${ARG_TARGET} qarc quillon_payload_members ${QUILLON_PAYLOAD_MEMBERS}
    COMMENT "Appending the payload to ${ARG_TARGET}"
    VERBATIM)
  add_custom_target(${ARG_TARGET}_with_payload ALL DEPENDS ${ARG_OUTPUT})
endfunction()
