#pragma once
// Plays the dongle's part against a link component from a line script, and says what the link
// answered: one line per notification on the output stream, problems with the script on the
// error stream. The link runs connected to kDongleAddress, with sensors whose readings the
// script sets.
//
// It also reads a scenario as a session recording writes it (zelto-face --record): its steps
// "at T notify ..." in order with their times ignored, the name, device and from headers passed
// over, and each "expect ..." line checked against what the link wrote for the step above (".."
// matches any byte; "expect nothing": nothing written). Expect lines before any step are the
// writes on connecting, which a link already connected does not make: they are passed over.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "engine/Backends.h"
#include "engine/Event.h"
#include "engine/Scene.h"
#include "tools/link-replay/ReplayBackends.h"

namespace zelto::tools {

class LinkReplay {
public:
    static constexpr std::string_view kDongleAddress = "AA:BB:CC:DD:EE:FF";

    LinkReplay(std::ostream& out, std::ostream& err);
    ~LinkReplay();
    LinkReplay(const LinkReplay&) = delete;
    LinkReplay& operator=(const LinkReplay&) = delete;

    // One script line; false (after an "error: <lineNumber>: <reason>" line) when it is malformed.
    bool HandleLine(std::string_view line, int lineNumber);

private:
    // Empty when the command was carried out, otherwise why it was not.
    std::string Run(const std::vector<std::string_view>& words, std::string_view rest);
    std::string Notify(std::string_view bytesText);
    std::string Sensor(const std::vector<std::string_view>& words);
    std::string Expect(const std::vector<std::string_view>& words);
    void PrintState();

    std::ostream& out_;
    std::ostream& err_;
    ReplayRadio radio_;
    ReplaySensors sensors_;
    ReplayStore store_;
    // Installed before the scene is made and until it is gone.
    engine::ScopedBackends backends_{{.blePlugin = &radio_, .sensors = &sensors_, .storeRedirect = &store_}};
    engine::Scene scene_;
    Orbenix::BleCommunication::CentralZeltoScript* link_ = nullptr;
    engine::Subscription instructionsChange_;
    int instructionChanges_ = 0;
    bool notified_ = false;          // a step has been played: expect lines are checked
    std::size_t expectsMet_ = 0;     // writes of the last step already matched
};

}  // namespace zelto::tools
