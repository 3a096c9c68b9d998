/*
 * Takes one step's animators through their reset, running and finished looks. OnBeginStep must
 * come before each OnEndStep that is to count, because hasEnded blocks further ends until the next
 * begin or enable.
 */
#include "gui/ErrorStepHolder.h"

#include <string>

#include "engine/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAnimator.h"

namespace Orbenix::GUI {
namespace {

void Play(engine::ui::UiAnimator* animator, std::string_view state) {
    if (animator) animator->Play(state);
}

}  // namespace

void ErrorStepHolder::OnEnable() {
    hasEnded = false;
    Play(loadingAnimator, "DoneLoading");
    Play(completedAnimator, "StepNotStarted");
}

void ErrorStepHolder::OnBeginStep() {
    engine::Debug::Log("###########");
    // A step without a label is logged with an empty name.
    engine::Debug::Log("Starting step " + (stepLabel ? stepLabel->text : std::string()));
    hasEnded = false;
    Play(loadingAnimator, "Initialize");
    Play(textAnimator, "TextAppear");
    Play(completedAnimator, "StepNotStarted");
}

void ErrorStepHolder::OnEndStep() {
    // Without this check a repeated end would log and play "StepDone" again.
    if (hasEnded) return;
    engine::Debug::Log("###########");
    engine::Debug::Log("Ending step " + (stepLabel ? stepLabel->text : std::string()));
    hasEnded = true;
    Play(loadingAnimator, "DoneLoading");
    Play(completedAnimator, "StepDone");
}

}  // namespace Orbenix::GUI
