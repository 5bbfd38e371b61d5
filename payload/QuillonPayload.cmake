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

# The payload on its own: an archive with an empty host prefix.
set(QUILLON_PAYLOAD_ARCHIVE ${PROJECT_BINARY_DIR}/payload/quillon-payload.arc)
