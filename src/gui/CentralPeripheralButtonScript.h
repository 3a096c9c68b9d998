#pragma once
// One entry of the dongle list: the dongle's short name (in development builds also its address
// and signal strength), coloured while it is the chooser's selection. The scanner makes one per
// dongle address from a template and destroys them all before each new search.
//
// The entry binds its own Button (on the same object) to OnClick, so copies of the template tap
// like the template would.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui
namespace Orbenix::GUI {
class DongleChooserMenu;
}

namespace Orbenix::BleCommunication {

class CentralPeripheralButtonScript : public engine::Component {
public:
    static constexpr std::string_view kNamePrefix = "ZeltoDongle";  // left out of the name shown
    static constexpr float kBarsSize = 22;                          // the signal's bars, outside development builds

    engine::ui::Image* buttonImage = nullptr;
    engine::ui::Text* textName = nullptr;
    engine::ui::Text* textAddress = nullptr;
    engine::ui::Text* textRssi = nullptr;            // its parent is what shows and hides
    std::vector<engine::Color> buttonColours;         // [0] not marked, [1] marked
    std::vector<engine::Color> textColours;           // [0] not marked, [1] marked
    GUI::DongleChooserMenu* chooserMenu = nullptr;

    CentralPeripheralButtonScript();
    CentralPeripheralButtonScript(const CentralPeripheralButtonScript& other);

    const std::string& DeviceName() const { return deviceName_; }
    std::string_view ShownName() const;  // the name without kNamePrefix, as the list shows it
    const std::string& DeviceAddress() const { return deviceAddress_; }

    void SetDeviceInfo(std::string_view deviceName, std::string_view address, GUI::DongleChooserMenu* chooserMenu);
    void UpdateRssi(int rssi);
    void MarkUnmarkButton(bool isMarked);
    void OnClick();

    // Empties itself once this entry is destroyed, so holders never reach a dead entry.
    std::weak_ptr<CentralPeripheralButtonScript* const> Handle() const { return self_; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::string deviceName_, deviceAddress_;
    std::shared_ptr<CentralPeripheralButtonScript* const> self_;
    engine::Subscription click_;
};

// A reference to a list entry that reads as none once the entry is destroyed.
class PeripheralButtonRef {
public:
    PeripheralButtonRef() = default;
    PeripheralButtonRef(CentralPeripheralButtonScript* entry) {  // NOLINT: a pointer reads as a reference
        if (entry) ref_ = entry->Handle();
    }
    CentralPeripheralButtonScript* get() const {
        auto p = ref_.lock();
        return p ? *p : nullptr;
    }
    CentralPeripheralButtonScript* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const PeripheralButtonRef& a, const CentralPeripheralButtonScript* b) { return a.get() == b; }

private:
    std::weak_ptr<CentralPeripheralButtonScript* const> ref_;
};

}  // namespace Orbenix::BleCommunication
