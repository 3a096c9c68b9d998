// sound-gen: writes the face's eighteen sounds as WAV files into a folder.
//   sound-gen DIR        makes DIR if needed and writes DIR/<name>.wav for every sound
//   sound-gen --list     prints the names, one a line

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "ToolArguments.h"

#include "SoundBook.h"
#include "Wav.h"

int main(int argc, char** argv) {
    constexpr toolcli::Option kOptions[] = {{"--list", 0}, {"--help", 0}};
    const std::vector<std::string_view> args = toolcli::ArgumentList(argc, argv);
    const toolcli::Arguments read = toolcli::Read(kOptions, args, 1);
    const std::size_t count = read.given.size() + read.positionals.size();
    if (!read || count != 1 || (!read.given.empty() && read.given[0].name == "--help")) {
        std::fprintf(stderr, "usage: sound-gen DIR | --list\n");
        return read && count == 1 ? 0 : 2;
    }
    if (!read.given.empty()) {  // --list
        for (const auto& name : soundgen::SoundNames()) std::printf("%s\n", name.c_str());
        return 0;
    }
    const std::filesystem::path dir = read.positionals[0];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "sound-gen: cannot make folder %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& sound : soundgen::MakeAllSounds()) {
        const auto path = dir / (sound.name + ".wav");
        if (!soundgen::WriteWav(path, sound.buffer.samples(), soundgen::kSampleRate)) {
            std::fprintf(stderr, "sound-gen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
