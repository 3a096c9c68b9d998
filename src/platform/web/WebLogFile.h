#pragma once
// The development log file in browser storage: each file one localStorage entry, kept to its
// last kMaxChars characters so a long session cannot fill the page's quota.

#include <cstddef>

#include "engine/FileOutput.h"

namespace platform::web {

class WebLogFile final : public engine::FileOutput {
public:
    static constexpr int kMaxChars = 512 * 1024;
    bool CreateDirectory(std::string_view path, std::string& error) override;
    std::unique_ptr<engine::FileStream> Open(std::string_view path, engine::FileMode mode, std::string& error) override;
};

}  // namespace platform::web
