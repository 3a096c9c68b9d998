/*
 * Keeps a log in the browser's storage: written text gathers in memory and goes to the page's
 * script on Flush or Close.
 */
#include "platform/web/WebLogFile.h"

#include <string>

#include "platform/web/WebBrowser.h"

namespace platform::web {
namespace {

class StorageStream final : public engine::FileStream {
public:
    StorageStream(std::string name, bool truncate) : name_(std::move(name)), truncate_(truncate) {}
    bool Write(std::string_view bytes, std::string& error) override {
        if (closed_) {
            error = name_ + " is closed";
            return false;
        }
        pending_.append(bytes);
        return true;
    }
    bool Flush(std::string& error) override {
        // A truncating open must reach storage even with nothing written, so an empty flush is
        // skipped only when no truncation is due.
        if (closed_ || (pending_.empty() && !truncate_)) return !closed_;
        if (!zw_log_append(name_.c_str(), pending_.c_str(), truncate_ ? 1 : 0, WebLogFile::kMaxChars)) {
            error = "the browser's storage refuses " + name_;
            // Refused text is dropped, so it cannot pile up in memory; truncate_ stays set for the
            // next flush.
            pending_.clear();
            return false;
        }
        truncate_ = false;
        pending_.clear();
        return true;
    }
    void Close() override {
        std::string ignored;
        // Must come before closed_ is set, since Flush sends nothing afterwards.
        Flush(ignored);
        closed_ = true;
    }

private:
    std::string name_, pending_;
    bool truncate_, closed_ = false;
};

}  // namespace

bool WebLogFile::CreateDirectory(std::string_view, std::string&) { return true; }  // storage has no folders

std::unique_ptr<engine::FileStream> WebLogFile::Open(std::string_view path, engine::FileMode mode, std::string&) {
    return std::make_unique<StorageStream>(std::string(path), mode == engine::FileMode::CreateOrTruncate);
}

}  // namespace platform::web
