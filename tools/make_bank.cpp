// Draws the sprite bank and writes it as a memory image; optionally writes a
// contact sheet of every picture.
//
//   make_bank [BANK.bin] [--sheet SHEET.png]
//
// With no bank name it writes GLIMMIX.bin in the current folder.
#include "machine/machine.h"
#include "machine/memory_image.h"
#include "machine/png_file.h"
#include "tools/bank_art.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    std::string bankFile = "GLIMMIX.bin", sheetFile;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("usage: make_bank [BANK.bin] [--sheet SHEET.png]\n");
            return 0;
        }
        if (a == "--sheet" && i + 1 < argc) {
            sheetFile = argv[++i];
        } else if (a.starts_with("-")) {
            std::fprintf(stderr, "make_bank: %s\nusage: make_bank [BANK.bin] [--sheet SHEET.png]\n",
                         a == "--sheet" ? "--sheet needs a file name" : "unknown option");
            return 2;
        } else {
            bankFile = a;
        }
    }
    try {
        std::vector<std::uint8_t> bank = sv::art::buildBank();
        std::string file = sv::encodeMemoryImage(bank);
        std::ofstream out(bankFile, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_bank: cannot write %s\n", bankFile.c_str());
            return 1;
        }
        if (!sheetFile.empty() && !sv::writePng(sheetFile, sv::art::contactSheet(bank))) {
            std::fprintf(stderr, "make_bank: cannot write %s\n", sheetFile.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bank: %s\n", e.what());
        return 1;
    }
    return 0;
}
