#pragma once
// The statistics overlay of development builds, on the face screen: what the link and the phone
// are doing, rebuilt every frame while its panel is shown. The connected dongle, the last
// packets each way, the phone's readings as shown and as the link would encode them, the
// emotion weights, the focus goals and the manual blinks. In the development host the sensor
// lines show made-up values, redrawn every randomUpdateTime seconds. In a release build the
// component hides its own object the first time it is enabled, so put the toggle button and the
// panel under that object.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"

namespace Orbenix::Dev {

class StatsMenu : public engine::Component {
public:
    engine::ui::Text* statLabel = nullptr;       // layout: receives the whole text
    engine::GameObject* statsHolder = nullptr;   // layout: the panel; the text is built only while it shows
    float randomUpdateTime = 5;                  // seconds between redraws of the made-up values

    // For the overlay's toggle button: hides the panel if it shows, shows it otherwise.
    void OnClick();

    const std::string& text() const { return debugData; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Rebuild();
    void AppendPhoneSensors();
    void AppendMadeUpSensors();

    float nextUpdateTime = 0;    // when the made-up values are next redrawn
    int compass = 0;
    float longitude = 0;
    int acceleration = 0;        // all six acceleration lines
    int latitude = 0;
    int altitude = 0;
    std::vector<std::uint8_t> eyeKeys;   // the emotion ids in the store's order, taken when enabled
    float lastLeftBlinkTime = 0;         // frame time of the last frame a manual blink was pending
    float lastRightBlinkTime = 0;
    std::string debugData;               // kept between frames so a steady overlay does not allocate
};

}  // namespace Orbenix::Dev
