/*
 * Checks the in-game log panel: errors, exceptions and warnings from the runtime log are added as
 * coloured entries to one text, which is copied to two labels. Even a message that adds nothing
 * refreshes the labels and their positions. The text is emptied once it passes the buffer size,
 * and again on each enable. The component's object stays inactive until its labels and buttons are
 * set, so a test can still change the setup before it calls Wake.
 */
#include "dev/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/Build.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

using engine::GameObject;
using engine::ui::RectTransform;
using engine::ui::Text;
using Orbenix::Dev::Logger;

// Two panels, each panel > viewport > label, and a button for each; the panel component is on
// an object of its own and wakes once everything is in place.
class LoggerTest : public ::testing::Test {
protected:
    LoggerTest() {
        engine::Build::SetDevelopment(true);
        // An inactive object keeps the component from waking when it is added, while its lists are
        // still empty.
        run.SetActive(false);
        logger = &run.AddComponent<Logger>();
        // Roomy enough that the short texts of most tests are not emptied. The buffer test sets
        // its own limits.
        logger->bufferSize = 1000;
        for (int i = 0; i < 2; ++i) {
            GameObject& panel = screen.CreateChild("Panel" + std::to_string(i));
            GameObject& label = panel.CreateChild("Viewport").CreateChild("Label");
            auto& t = label.AddComponent<RectTransform>();
            // The x of 7 must survive a refresh, which sets only y to the label's height.
            t.anchoredPosition = {7, 0};
            // Heights of 300 and 301 show that a label is placed by its own height and not by the
            // other's.
            t.sizeDelta = {0, 300.0f + static_cast<float>(i)};
            labels[i] = &label.AddComponent<Text>();
            panels[i] = &panel;
            buttons[i] = &screen.CreateChild("Button" + std::to_string(i));
            // Labels and buttons share their index, which is also the number passed to
            // OpenCloseDebugMenu.
            logger->debugLabels.push_back(labels[i]);
            logger->debugPanelButtons.push_back(buttons[i]);
        }
    }
    ~LoggerTest() override { engine::Build::ResetToDefaults(); }

    void Wake() { run.SetActive(true); }

    engine::Scene scene;
    GameObject& screen = scene.CreateObject("Screen");
    GameObject& run = scene.CreateObject("Run");
    Logger* logger = nullptr;
    Text* labels[2] = {};
    GameObject* panels[2] = {};
    GameObject* buttons[2] = {};
};

TEST_F(LoggerTest, ErrorsExceptionsAndWarningsAreShownInEveryLabel) {
    Wake();
    engine::Debug::LogError("e1");
    engine::Debug::LogWarning("w1");
    engine::Debug::LogException("x1");
    // A direct call with a stack trace, whose line break is kept inside the entry.
    logger->LogDebug("with trace", "at A\nat B", engine::LogType::Error);

    const std::string expected =
        "<color=red>e1; </color>\n<color=orange>w1; </color>\n<color=red>x1; </color>\n"
        "<color=red>with trace; at A\nat B</color>\n";
    EXPECT_EQ(logger->text(), expected);
    for (Text* label : labels) EXPECT_EQ(label->text, expected);
}

TEST_F(LoggerTest, PlainMessagesAndAssertsAddNothingButRefreshTheLabels) {
    Wake();
    engine::Debug::LogError("kept");
    // Both labels are disturbed on purpose, so that a refresh by the messages below can be seen.
    labels[0]->text = "stale";
    labels[1]->GetComponent<RectTransform>()->anchoredPosition = {7, 0};

    engine::Debug::Log("plain");
    engine::Debug::Assert(false, "assert");

    EXPECT_EQ(logger->text(), "<color=red>kept; </color>\n");
    EXPECT_EQ(labels[0]->text, logger->text());
    // Every message puts each label at its own height.
    EXPECT_EQ(labels[0]->GetComponent<RectTransform>()->anchoredPosition, (engine::Vec2{7, 300}));
    EXPECT_EQ(labels[1]->GetComponent<RectTransform>()->anchoredPosition, (engine::Vec2{7, 301}));
}

TEST_F(LoggerTest, TheTextIsEmptiedOncePastTheBufferSize) {
    // With a limit of 0 any entry is already too long. The label still shows it, because the text
    // is emptied only after it has been copied to the labels.
    logger->bufferSize = 0;
    Wake();
    engine::Debug::LogError("first");
    EXPECT_EQ(labels[0]->text, "<color=red>first; </color>\n");
    EXPECT_EQ(logger->text(), "");
    engine::Debug::LogWarning("second");
    EXPECT_EQ(labels[0]->text, "<color=orange>second; </color>\n");  // alone

    // A larger limit: the text grows past it by one entry at most, then starts again.
    logger->bufferSize = 60;
    // An entry is 32 characters: 11 for the opening tag, 10 digits, 2 for the semicolon and space,
    // 8 for the closing tag and the line break. One entry fits in 60; two make 64, are shown once
    // and are then emptied.
    const std::size_t entry = std::string("<color=red>0123456789; </color>\n").size();
    std::size_t longest = 0;
    for (int i = 0; i < 20; ++i) {
        engine::Debug::LogError("0123456789");
        longest = std::max(longest, labels[0]->text.size());
        // Read after the emptying, so the kept text stays within the limit even when the label
        // shows 64 characters.
        EXPECT_LE(logger->text().size(), 60u);
    }
    EXPECT_EQ(longest, 2 * entry);  // 3 entries would be past 60 + one entry
}

TEST_F(LoggerTest, ButtonsOpenAndCloseThePanelOfTheirLabel) {
    Wake();
    panels[1]->SetActive(false);
    // The logger was given labels and buttons but no panels, so it has to reach the panel from the
    // label, here two levels up.
    logger->OpenCloseDebugMenu(1);
    EXPECT_TRUE(panels[1]->activeSelf());
    logger->OpenCloseDebugMenu(1);
    EXPECT_FALSE(panels[1]->activeSelf());
    logger->OpenCloseDebugMenu(0);
    EXPECT_FALSE(panels[0]->activeSelf());
    EXPECT_FALSE(panels[1]->activeSelf());

    // One past the last label, a negative number and a far too large one are ignored without
    // touching a panel.
    for (int id : {2, -1, 1000}) logger->OpenCloseDebugMenu(id);  // no such label
    EXPECT_FALSE(panels[0]->activeSelf());
    EXPECT_FALSE(panels[1]->activeSelf());
}

TEST_F(LoggerTest, EachEnableStartsAnEmptyTextAndADisabledPanelHearsNothing) {
    Wake();
    engine::Debug::LogError("before");
    logger->SetEnabled(false);
    engine::Debug::LogError("while disabled");
    // Disabling keeps the text collected so far; it is the next enable that empties it.
    EXPECT_EQ(logger->text(), "<color=red>before; </color>\n");
    logger->SetEnabled(true);
    EXPECT_EQ(logger->text(), "");
    engine::Debug::LogError("after");
    EXPECT_EQ(logger->text(), "<color=red>after; </color>\n");
}

TEST_F(LoggerTest, AReleaseBuildHidesTheButtonsAndCollectsNothing) {
    engine::Build::SetDevelopment(false);
    labels[0]->text = "untouched";
    Wake();
    engine::Debug::LogError("not collected");
    // A direct call goes around the runtime log hook, so this shows that the entry itself is
    // refused too.
    logger->LogDebug("not collected either", "", engine::LogType::Error);

    EXPECT_FALSE(buttons[0]->activeSelf());
    EXPECT_FALSE(buttons[1]->activeSelf());
    EXPECT_EQ(logger->text(), "");
    EXPECT_EQ(labels[0]->text, "untouched");
}

TEST_F(LoggerTest, TheDevelopmentHostShowsThePanelInAReleaseBuild) {
    engine::Build::SetDevelopment(false);
    engine::Build::SetDevelopmentHost(true);
    // Switched off first, so that waking has to switch the button on and not merely leave it
    // alone.
    buttons[0]->SetActive(false);
    Wake();
    engine::Debug::LogWarning("seen");
    EXPECT_TRUE(buttons[0]->activeSelf());
    EXPECT_EQ(labels[0]->text, "<color=orange>seen; </color>\n");
}

}  // namespace
