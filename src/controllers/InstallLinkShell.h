#pragma once
// Hands the link its way to the app shell: screen changes go to the screen switcher, messages to
// the banner. The link's own layer lies below both, so it is given them from here.

namespace Orbenix::Controllers {

// Installs the shell for the rest of the run (installing again changes nothing).
void InstallLinkShell();
// Takes it out again: the link's requests then go nowhere.
void UninstallLinkShell();

}  // namespace Orbenix::Controllers
