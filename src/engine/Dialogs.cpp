#include "engine/Dialogs.h"

#include "engine/fakes/FakeDialogs.h"

namespace engine::Platform {
namespace {
struct Installed {
    fakes::FakeDialogs standIn;
    Dialogs* dialogs = &standIn;
};
Installed& installed() {
    static Installed state;
    return state;
}
}  // namespace

Dialogs& dialogs() { return *installed().dialogs; }
void SetDialogs(Dialogs* d) { installed().dialogs = d ? d : &installed().standIn; }

}  // namespace engine::Platform
