// quillon_manual SOURCE HTML [PICTURES]: writes one manual of the
// demonstration payload from its plain-text source as a self-contained HTML
// page, its pictures taken from the directory PICTURES.
#include "manual_document.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace {

// Writes through a temporary name and renames, so that a failed run never
// leaves a partial file under the real name.
bool write_file(const std::string& path, const std::string& content) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: quillon_manual SOURCE HTML [PICTURES]\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream source;
    source << in.rdbuf();
    if (!in) {
        std::cerr << "quillon_manual: cannot read " << argv[1] << "\n";
        return 1;
    }
    ManualDocument document;
    std::string error;
    if (!manual_parse(source.str(), document, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    std::map<std::string, ManualPicture> pictures;
    for (const ManualBlock& block : document.blocks) {
        if (block.kind != ManualBlockKind::picture || pictures.count(block.picture) != 0) continue;
        if (argc != 4) {
            std::cerr << "quillon_manual: " << argv[1] << " shows pictures: name their directory\n";
            return 1;
        }
        if (!manual_read_picture(std::string(argv[3]) + "/" + block.picture, pictures[block.picture], error)) {
            std::cerr << "quillon_manual: " << error << "\n";
            return 1;
        }
    }
    std::string html;
    if (!manual_write_html(document, pictures, html, error)) {
        std::cerr << "quillon_manual: " << error << "\n";
        return 1;
    }
    if (!write_file(argv[2], html)) {
        std::cerr << "quillon_manual: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
