/*
 * Tests a paged help tour: when it opens by itself, which slide and buttons each position shows,
 * and how it is remembered as seen. The fixture builds an inactive screen and the test activates
 * it, so the menu's startup decides about the tour with its fields wired. After that the tests
 * drive the menu directly or through the toggle and compare one string of visible object names.
 * The seen mark is an integer preference per scene id, written by closing or declining but not by
 * stepping.
 */
#include "gui/HelpMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "engine/Build.h"
#include "engine/Scene.h"
#include "engine/ui/Toggle.h"
#include "support/ShellPlatform.h"

namespace {

using engine::GameObject;
using Orbenix::GUI::HelpMenu;

// A tour as the layout builds one: slide 0 shown, everything else hidden until the tour shows it.
class HelpTour : public ::testing::Test {
protected:
    // Leaves the screen inactive, so a test can set preferences and build flags before it
    // activates the screen. It appends to slides and all, so both must be empty when it is called.
    void Build(int slideCount, int sceneId) {
        screen.SetActive(false);
        auto& tour = screen.CreateChild("HelpTour");
        for (int i = 0; i < slideCount; ++i) {
            auto& s = tour.CreateChild("Slide" + std::to_string(i));
            s.SetActive(i == 0);
            slides.push_back(&s);
        }
        auto hidden = [&](const char* name) {
            auto& o = tour.CreateChild(name);
            o.SetActive(false);
            all.push_back(&o);
            return &o;
        };
        // The order of these calls is the order of names in Visible(), so the expected strings
        // depend on it.
        GameObject* closing = hidden("HelpButtonSlide");
        GameObject* next = hidden("NextButton");
        GameObject* prev = hidden("PrevButton");
        GameObject* lastPrev = hidden("PrevButtonLast");
        GameObject* close = hidden("CloseButton");
        GameObject* dontShow = hidden("DontShowAgain");
        toggle = &dontShow->CreateChild("Toggle").AddComponent<engine::ui::Toggle>();

        menu = &tour.AddComponent<HelpMenu>();
        menu->slides = slides;
        menu->helpButtonSlide = closing;
        menu->changeSlidesButtons = {next, prev};
        menu->lastSlideButtons = {lastPrev, close};
        menu->hideSlideToggle = toggle;
        menu->sceneId = sceneId;
        // Flipping the toggle reaches SetToggle only through this subscription, and the new value
        // is not passed on.
        toggle->onValueChanged.Subscribe([this](bool) { menu->SetToggle(); });
    }

    // What the user sees of the tour, in layout order.
    std::string Visible() const {
        std::string out;
        std::vector<GameObject*> everything = slides;
        everything.insert(everything.end(), all.begin(), all.end());
        for (GameObject* o : everything) {
            // A tour inside a hidden screen counts as unseen even where the object's own flag is
            // on.
            if (!o->activeInHierarchy()) continue;
            out += (out.empty() ? "" : " ") + o->name();
        }
        return out;
    }

    // An absent key gives 0 as well, so a tour never seen and one whose mark was wiped read the
    // same.
    int Seen(int sceneId) { return platform.preferences.GetInt(HelpMenu::PreferenceKey(sceneId), 0); }

    // Declared before the scene, it is destroyed after it, so the preferences outlive the menu's
    // teardown.
    testsupport::ShellPlatform platform;
    engine::Scene scene;
    GameObject& screen = scene.CreateObject("MainScene");
    std::vector<GameObject*> slides, all;
    engine::ui::Toggle* toggle = nullptr;
    HelpMenu* menu = nullptr;
};

TEST_F(HelpTour, FirstRunShowsTheTourOnceAndClosingRemembersIt) {
    Build(3, 0);
    screen.SetActive(true);
    EXPECT_EQ(Visible(), "Slide0 NextButton DontShowAgain");
    EXPECT_EQ(menu->currentSlide, 0);

    menu->ManualClose();
    EXPECT_EQ(Visible(), "");
    EXPECT_EQ(Seen(0), 1);

    // Reactivating the screen makes the menu consult the stored mark again, which now keeps the
    // tour closed.
    screen.SetActive(false);
    screen.SetActive(true);
    EXPECT_FALSE(menu->isFirstRun);
    EXPECT_EQ(Visible(), "");
}

TEST_F(HelpTour, StepsThroughSlidesWithTheButtonsOfEachPlace) {
    Build(3, 0);
    screen.SetActive(true);
    struct Step {
        bool isNext;
        const char* visible;
    };
    // With three slides the index runs 1, 2, 2, 1, 0, 0, held at both ends. Slide 0 offers no way
    // back, and the last slide swaps both step buttons for its own pair.
    const Step steps[] = {
        {true, "Slide1 NextButton PrevButton DontShowAgain"},
        {true, "Slide2 PrevButtonLast CloseButton DontShowAgain"},
        {true, "Slide2 PrevButtonLast CloseButton DontShowAgain"},  // stays on the last
        {false, "Slide1 NextButton PrevButton DontShowAgain"},
        {false, "Slide0 NextButton DontShowAgain"},
        {false, "Slide0 NextButton DontShowAgain"},                 // stays on the first
    };
    for (const auto& s : steps) {
        menu->ChangeSlide(s.isNext);
        EXPECT_EQ(Visible(), s.visible) << (s.isNext ? "next" : "previous") << " to slide " << menu->currentSlide;
    }
    EXPECT_EQ(Seen(0), 0) << "stepping alone does not mark the tour as seen";
}

TEST_F(HelpTour, DecliningShowsTheClosingSlideWithoutTheWayBack) {
    Build(3, 0);
    screen.SetActive(true);
    menu->ChangeSlide(true);
    // The flip fires onValueChanged and so SetToggle, which writes the mark at once; no
    // ManualClose is needed.
    toggle->Flip();
    EXPECT_EQ(Visible(), "HelpButtonSlide CloseButton");
    EXPECT_EQ(Seen(0), 1);
}

TEST_F(HelpTour, HelpButtonRestartsTheTourWithoutTheToggle) {
    Build(3, 0);
    screen.SetActive(true);
    menu->ChangeSlide(true);
    toggle->Flip();
    // Opening by hand works although the mark is set, and it goes back to slide 0 rather than to
    // the slide that was left.
    menu->ManualHelpOpen();
    EXPECT_EQ(Visible(), "Slide0 NextButton");
    EXPECT_EQ(menu->currentSlide, 0);
}

// A single slide is both first and last. The first-slide rule wins, so it gets NextButton and not
// CloseButton, and stepping forward changes nothing.
TEST_F(HelpTour, OneSlideTourIsAFirstSlide) {
    Build(1, 0);
    screen.SetActive(true);
    EXPECT_EQ(Visible(), "Slide0 NextButton DontShowAgain");
    menu->ChangeSlide(true);
    EXPECT_EQ(Visible(), "Slide0 NextButton DontShowAgain");
}

TEST_F(HelpTour, PreferenceIsKeptPerScreen) {
    Build(2, 1);
    // A mark for the other screen, which shows that the wipe reaches beyond this tour's own key.
    platform.preferences.SetInt("Help_0", 1);
    engine::Build::SetDevelopmentHost(false);
    // Face tour in a development build, so the preview rule does not apply: the wipe shows it.
    engine::Build::SetDevelopment(true);
    screen.SetActive(true);
    EXPECT_EQ(Visible(), "Slide0 NextButton DontShowAgain");
    EXPECT_TRUE(platform.preferences.values.empty()) << "development builds forget every tour";
    menu->ManualClose();
    EXPECT_EQ(Seen(1), 1);
    EXPECT_EQ(Seen(0), 0);
}

// The face tour is not shown in release builds while no dongle was ever chosen (preview mode
// straight after start); development builds and the development host show it anyway.
TEST_F(HelpTour, FaceTourWaitsForAConnectionAttemptInReleaseBuilds) {
    struct Case {
        const char* what;
        int sceneId;
        bool development, developmentHost;
        const char* visible;
    };
    const Case cases[] = {
        {"face screen, release", 1, false, false, ""},
        {"main screen, release", 0, false, false, "Slide0 NextButton DontShowAgain"},
        {"face screen, development build", 1, true, false, "Slide0 NextButton DontShowAgain"},
        {"face screen, development host", 1, false, true, "Slide0 NextButton DontShowAgain"},
    };
    // The first case expects nothing visible only because no device was chosen; a device left from
    // elsewhere would spoil the table.
    ASSERT_TRUE(Orbenix::BleCommunication::CentralZeltoScript::CurrentlyConnectedDevice().empty());
    for (const auto& c : cases) {
        // The old pointers must go before Build appends new ones, as their objects are destroyed
        // just below.
        slides.clear();
        all.clear();
        screen.SetActive(false);
        // Counting down keeps the remaining indexes valid whether or not Destroy detaches a child
        // at once.
        for (std::size_t i = screen.childCount(); i-- > 0;) scene.Destroy(screen.child(i));
        // A step lets pending destruction finish before a new tour is built under the same screen.
        scene.Step(0.01f);
        platform.preferences.DeleteAll();
        engine::Build::SetDevelopment(c.development);
        engine::Build::SetDevelopmentHost(c.developmentHost);
        Build(2, c.sceneId);
        screen.SetActive(true);
        EXPECT_EQ(Visible(), c.visible) << c.what;
        // Holding the tour back does not count as having shown it: the flag stays true even in the
        // case where nothing is visible.
        EXPECT_TRUE(menu->isFirstRun) << c.what;
    }
}

}  // namespace
