/*
 * Start hides the control and each Toggle flips its own active flag; with none assigned, both do
 * nothing.
 */
#include "gui/PhantomButtonController.h"

#include "engine/GameObject.h"

namespace Orbenix::GUI {

void PhantomButtonController::Start() {
    if (phantomButton) phantomButton->SetActive(false);
}

void PhantomButtonController::Toggle() {
    if (phantomButton) phantomButton->SetActive(!phantomButton->activeSelf());
}

}  // namespace Orbenix::GUI
