#include "cdimagewriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cd_image_format.h"
#include "cpath.h"
#include "setup_image_format.h"
#include "tfmainform.h"

namespace {

struct DiscFile {
    const char* member;    // the archive member, and the Joliet name
    const char* iso_name;  // for systems that read 8.3 names only
};

constexpr DiscFile manuals[] = {
    {"Quillon Getting Started Manual.htm", "GETSTART.HTM"},
    {"Quillon Getting Started Manual.pdf", "GETSTART.PDF"},
    {"Quillon Advanced Manual.htm", "ADVANCED.HTM"},
    {"Quillon Advanced Manual.pdf", "ADVANCED.PDF"},
};
constexpr const char* readme_name = "README.TXT";
constexpr const char* volume_identifier = "QUILLON_SETUP";
// The diskette fills whole sectors: the manuals follow it directly.
static_assert(setup_image_format::disk_size % cd_image_format::sector_size == 0);

// What the disc is, for whoever looks at it on a running system. CR LF line
// ends, so that every system's editor shows the lines.
std::string readme_text() {
    std::string text =
        "Quillon Setup CD\r\n"
        "================\r\n"
        "\r\n"
        "This disc starts Quillon Setup. Restart the computer from it: the disc\r\n"
        "carries the Quillon Setup diskette and presents it as a 1.44 MB diskette,\r\n"
        "so the computer starts as it would from that diskette. PCs start a disc\r\n"
        "like this in their BIOS (legacy) boot mode; virtual machines and remote\r\n"
        "consoles start it as a CD image.\r\n"
        "\r\n"
        "Do not attempt to install Quillon until you have at least read the\r\n"
        "Getting Started Manual. The manuals on this disc:\r\n"
        "\r\n";
    for (const DiscFile& manual : manuals) {
        std::string line = "  " + std::string(manual.member);
        line.resize(40, ' ');
        text += line + manual.iso_name + "\r\n";
    }
    text += "\r\n" + application_title_text() + "\r\n";
    return text;
}

// The member's original size from its information line, found by name as
// the archive matches names (without case).
bool member_size(CCompressFile& archive, const char* name, std::uint32_t& size) {
    char text[1024];
    // Past the last member the scan ends with "Item not found": no fault to report.
    const std::uint8_t reporting = archive.reporterrors;
    archive.reporterrors = 0;
    bool found = false;
    for (std::int32_t position = 1; position <= ccf_maxentries && !found; ++position) {
        const std::int16_t result = ccf_getfilename(archive, position, text, sizeof text);
        if (result == ccf_itemnotfound) {
            break;
        }
        if (result == ccf_ok && compare_names(text, name, compare_ignore_case) == 0) {
            found = ccf_getfileinfo(archive, position, text, sizeof text) == ccf_ok;
        }
    }
    archive.reporterrors = reporting;
    if (!found) {
        return false;
    }
    const long value = std::atol(text);
    if (value < 0) {
        return false;
    }
    size = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace

bool CdImageWriter::begin(CCompressFile& archive) {
    corrupted = false;
    volume_ = CdImageVolume{};
    contents_.clear();
    volume_.volume_identifier = volume_identifier;
    volume_.application_identifier = application_title_text();
    volume_.time = cd_image_build_time();
    volume_.boot_image_size = static_cast<std::uint32_t>(setup_image_format::disk_size);

    for (const DiscFile& manual : manuals) {
        std::uint32_t size = 0;
        if (!member_size(archive, manual.member, size)) {
            corrupted = true;
            return false;
        }
        // Taken as the disk build takes the setup image: no bytes are touched
        // before the member decodes into them.
        std::unique_ptr<std::uint8_t[]> content(new (std::nothrow) std::uint8_t[size != 0 ? size : 1]);
        if (!content) {
            file_.error = ENOMEM;
            return false;
        }
        if (ccf_extractfiletomemory(archive, manual.member, content.get(), size) != ccf_ok) {
            corrupted = true;
            return false;
        }
        volume_.files.push_back(CdImageFile{manual.iso_name, manual.member, size});
        contents_.push_back(std::move(content));
    }
    const std::string readme = readme_text();
    volume_.files.push_back(CdImageFile{readme_name, readme_name, static_cast<std::uint32_t>(readme.size())});
    contents_.emplace_back(new std::uint8_t[readme.size()]);
    std::memcpy(contents_.back().get(), readme.data(), readme.size());

    CdImagePlacement placement;
    std::string why;
    if (!cdi_place(volume_, placement, why)) {
        file_.error = EINVAL;  // the disc's own description is wrong: no user's fault
        return false;
    }
    const std::vector<std::uint8_t> head = cdi_writehead(volume_, placement);
    return file_.write(head.data(), head.size());
}

bool CdImageWriter::finish() {
    static const std::vector<std::uint8_t> zeros(cd_image_format::sector_size, 0);
    for (std::size_t i = 0; i < contents_.size(); ++i) {
        const std::uint32_t size = volume_.files[i].size;
        if (!file_.write(contents_[i].get(), size) || !file_.write(zeros.data(), cdi_padding(size))) {
            return false;
        }
    }
    return true;
}
