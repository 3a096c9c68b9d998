#pragma once
// Preferences kept in one small text file, rewritten whole on every change so that the file on
// disk is always either the old content or the new, never a mix.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/Preferences.h"

namespace platform::files {

class FilePreferences final : public engine::Preferences {
public:
    // Reads the file now; a missing file means no values. Lines that do not parse are skipped with
    // one log line, and the file is kept as "<path>.bad" before it is first rewritten.
    explicit FilePreferences(std::filesystem::path path);

    // The stored value, or defaultValue when the key was never set.
    int GetInt(std::string_view key, int defaultValue) override;
    // Stores the value and rewrites the file; keys with '=', '\n' or '\r' are logged and refused.
    void SetInt(std::string_view key, int value) override;
    // Forgets every key and rewrites the file empty.
    void DeleteAll() override;

    // The file the values live in.
    const std::filesystem::path& path() const { return path_; }

private:
    void Load();
    void Save();
    std::filesystem::path BadPath() const;
    void KeepOriginal();

    std::filesystem::path path_;
    std::map<std::string, int, std::less<>> values_;
    // False while the file may differ from values_ (after a bad load or a failed write), so an
    // unchanged value is still written out rather than skipped.
    bool inSync_ = false;
    // Set when the file on disk holds what could not be read; cleared once it is kept aside.
    bool keepOriginal_ = false;
    std::string original_;  // its bytes, for a file system without hard links
};

}  // namespace platform::files
