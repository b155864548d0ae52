// tarnwick-prevsave: writes a previous-season save file, so that the welcome and the carrying
// over of the balance at sign-up can be tried for real:
//   tarnwick-prevsave --version 12 --coins 1200 --premium 40 ~/.local/share/tarnwick/save.txt
// --cut N keeps only the first N bytes (a file that ends early).
#include <fstream>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "game/PlayerData/PrevSaveFile.h"

int main(int argc, char** argv) {
    CLI::App app{"Write a previous-season save file of Tarnwick"};
    int version = game::PrevSaveFile::k_LatestVersion;
    int coins = 0;
    int premium = 0;
    long cut = -1;
    std::string output;
    app.add_option("--version", version, "Format version, 1 to 12")->check(CLI::Range(1, 12));
    app.add_option("--coins", coins, "The diamonds of the previous season");
    app.add_option("--premium", premium, "The premium currency (versions 2 and later)");
    app.add_option("--cut", cut, "Keep only this many bytes")->check(CLI::NonNegativeNumber);
    app.add_option("file", output, "Where to write it (the game reads save.txt in its data folder)")->required();
    CLI11_PARSE(app, argc, argv);

    std::string bytes = game::PrevSaveFile::Write(version, coins, premium);
    if (cut >= 0 && static_cast<size_t>(cut) < bytes.size()) bytes.resize(static_cast<size_t>(cut));
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file.flush()) {
        std::cerr << "tarnwick-prevsave: cannot write " << output << "\n";
        return 1;
    }
    std::cout << output << ": version " << version << ", " << bytes.size() << " bytes\n";
    return 0;
}
