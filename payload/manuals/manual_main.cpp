// quillon_manual SOURCE HTML PDF: writes one manual of the demonstration
// payload from its plain-text source as an HTML page and as a PDF document.
#include "manual_document.h"

#include <cstdio>
#include <fstream>
#include <iostream>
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
    if (argc != 4) {
        std::cerr << "usage: quillon_manual SOURCE HTML PDF\n";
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
    for (const auto& [path, content] : {std::pair<std::string, std::string>{argv[2], manual_write_html(document)},
                                        std::pair<std::string, std::string>{argv[3], manual_write_pdf(document)}}) {
        if (!write_file(path, content)) {
            std::cerr << "quillon_manual: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
