#pragma once
// User files kept in memory, for code that takes an engine::UserFiles: a path reads as its text,
// a refused path gives its reason in the same one-line form as the real reader, and any other
// path is missing.

#include <map>
#include <string>
#include <string_view>

#include "engine/UserFiles.h"

namespace testsupport {

class FakeUserFiles final : public engine::UserFiles {
public:
    bool Read(std::string_view path, std::string_view what, std::string& text, std::string& error) override {
        const std::string key(path);
        if (const auto r = refused.find(key); r != refused.end()) {
            error = engine::UserFileError(what, path, r->second);
            return false;
        }
        const auto f = files.find(key);
        if (f == files.end()) {
            error = engine::UserFileError(what, path, "no such file");
            return false;
        }
        text = f->second;
        return true;
    }

    std::map<std::string, std::string> files;    // path -> text
    std::map<std::string, std::string> refused;  // path -> reason ("not a regular file")
};

}  // namespace testsupport
