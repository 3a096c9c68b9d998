/*
 * Checks a dialog backend that answers from a prepared list. Show only logs and queues a dialog;
 * DeliverMessages later runs the matching button's action or the dismissal, one answer per dialog
 * in order.
 */
#include "platform/dialogs/AnsweredDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace {

using platform::dialogs::AnsweredDialogs;

// The actions keep a reference to said, so it must outlive the dialog.
engine::Dialog Asking(std::vector<std::string>& said) {
    engine::Dialog d;
    d.title = "Bluetooth disabled!";
    d.message = "Would you like\nto enable it?";
    d.AddButton("No", [&] { said.push_back("No"); });
    d.AddButton("Yes", [&] { said.push_back("Yes"); });
    d.SetDismissAction([&] { said.push_back("dismissed"); });
    return d;
}

TEST(AnsweredDialogs, AnswersInOrderBetweenFramesAndLeavesTheRestUp) {
    std::vector<std::string> said;
    AnsweredDialogs dialogs(AnsweredDialogs::ParseAnswers(" Yes, dismiss ,Maybe"));
    testsupport::LogCapture log;
    // Four dialogs meet three answers: Yes and dismiss work, Maybe matches no button, and the
    // fourth dialog has no answer left.
    for (int i = 0; i < 4; ++i) dialogs.Show(Asking(said));
    EXPECT_TRUE(said.empty());  // never inside Show
    EXPECT_TRUE(log.Contains("Dialog \"Bluetooth disabled!\": Would you like to enable it? [No | Yes]"));
    for (int i = 0; i < 5; ++i) dialogs.DeliverMessages();
    EXPECT_EQ(said, (std::vector<std::string>{"Yes", "dismissed"}));
    EXPECT_TRUE(log.Contains("has no button 'Maybe'"));
    EXPECT_TRUE(log.Contains("stays unanswered"));
}

TEST(Dialog, AFourthButtonIsDropped) {
    engine::Dialog d;
    for (const char* l : {"a", "b", "c", "d"}) d.AddButton(l, {});
    EXPECT_EQ(d.buttons.size(), 3u);
}

}  // namespace
