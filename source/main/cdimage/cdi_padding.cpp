/*
 * Bytes that round size up to whole sectors: 5000 gives 1144, 4096 none.
 */
#include "cd_image_format.h"
#include "cdimage.h"

std::size_t cdi_padding(std::uint64_t size) {
    const std::uint64_t used = size % cd_image_format::sector_size;
    return used == 0 ? 0 : static_cast<std::size_t>(cd_image_format::sector_size - used);
}
