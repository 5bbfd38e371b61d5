# Builds the demonstration diskette image: cmake -DBOOT_SECTOR=... -DREADME=...
#   -DOUTPUT=... -DMKFS_FAT=... -DMCOPY=... -DFSCK_FAT=... -P make_diskette.cmake
# mkfs.fat lays out the FAT12 file system of a 1.44 MB diskette, our boot sector
# replaces its sector 0, and README.TXT is copied in. The image is only renamed
# into place once it is complete and checked, so a failed step leaves no image.
cmake_minimum_required(VERSION 3.25)

foreach(variable BOOT_SECTOR README OUTPUT MKFS_FAT MCOPY FSCK_FAT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_diskette.cmake: ${variable} is not set")
  endif()
endforeach()

set(work ${OUTPUT}.part)
set(readme_dos ${OUTPUT}.README.TXT)
file(REMOVE ${OUTPUT} ${work} ${readme_dos})

function(run description)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    file(REMOVE ${work} ${readme_dos})
    message(FATAL_ERROR "${description} failed (${status}):\n${out}")
  endif()
endfunction()

file(SIZE ${BOOT_SECTOR} boot_size)
if(NOT boot_size EQUAL 512)
  message(FATAL_ERROR "${BOOT_SECTOR} is ${boot_size} bytes, not one 512-byte sector")
endif()

# 1440 KiB: 2880 sectors of 512 bytes, 2 heads x 18 sectors per track, media 0xF0,
# 1 reserved sector, 2 FATs, 224 root entries, 1 sector per cluster.
# --invariant fixes the volume ID and time stamps, so the image is reproducible.
run("mkfs.fat" ${MKFS_FAT} -C -F 12 -S 512 -s 1 -R 1 -f 2 -r 224 -M 0xF0 -g 2/18
    -h 0 -D 0 -n QUILLON --invariant ${work} 1440)

# Our parameter block must describe the file system mkfs.fat made: compare
# bytes 11 to 38 (sector size up to the extended boot signature).
file(READ ${work} made_by_mkfs OFFSET 11 LIMIT 28 HEX)
file(READ ${BOOT_SECTOR} ours OFFSET 11 LIMIT 28 HEX)
if(NOT made_by_mkfs STREQUAL ours)
  file(REMOVE ${work})
  message(FATAL_ERROR "the boot sector's parameter block (${ours}) differs from "
                      "the file system's (${made_by_mkfs})")
endif()
run("writing the boot sector" dd if=${BOOT_SECTOR} of=${work} bs=512 count=1 conv=notrunc status=none)

# A DOS text file: CR LF line ends, dated by SOURCE_DATE_EPOCH (fixed unless set).
file(READ ${README} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${readme_dos} "${text}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  set(epoch 1796083200)  # 2026-12-01 00:00:00 UTC
endif()
run("mcopy README.TXT" ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} TZ=UTC MTOOLS_SKIP_CHECK=1
    ${MCOPY} -i ${work} ${readme_dos} ::README.TXT)
file(REMOVE ${readme_dos})

run("fsck.fat" ${FSCK_FAT} -n ${work})
file(SIZE ${work} image_size)
if(NOT image_size EQUAL 1474560)
  file(REMOVE ${work})
  message(FATAL_ERROR "the diskette image is ${image_size} bytes, not 1474560")
endif()
file(RENAME ${work} ${OUTPUT})
